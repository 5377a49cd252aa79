# Each library shows its users its own headers and nothing else, so that an include of a layer
# the library does not link fails to compile instead of building by accident.
#
# morvi_expose_headers(<target> [HEADERS <file>...] [EXCLUDE <file>...])
#
# Links the headers of the current source folder (all "*.h" there, or only HEADERS, less
# EXCLUDE) into build/include/<target>/<folder>/ and makes that the target's include folder:
# PUBLIC for a library, INTERFACE for a header-only one, PRIVATE for a program. Includes stay
# written as "<folder>/<file>.h". The links point at the sources, so an edited header needs
# nothing; a new header is linked by the reconfigure that CONFIGURE_DEPENDS triggers.
function(morvi_expose_headers target)
  cmake_parse_arguments(E "" "" "HEADERS;EXCLUDE" ${ARGN})
  get_filename_component(folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  if(E_HEADERS)
    set(headers ${E_HEADERS})
  else()
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
      "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  endif()
  if(E_EXCLUDE)
    list(REMOVE_ITEM headers ${E_EXCLUDE})
  endif()

  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  # Made afresh, so a header removed from the sources is not found any more.
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}/${folder}")
  foreach(header IN LISTS headers)
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${header}")
      message(FATAL_ERROR "morvi_expose_headers(${target}): no ${folder}/${header}")
    endif()
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${header}" "${root}/${folder}/${header}"
      SYMBOLIC COPY_ON_ERROR)
  endforeach()

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  elseif(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  else()
    set(scope PUBLIC)
  endif()
  target_include_directories(${target} ${scope} "${root}")
endfunction()

# Copies data/ beside the executables at every build, so the build tree finds its
# holiday file and style files exactly where an installed program keeps them.
file(GLOB MORVI_DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
set(MORVI_DATA_STAMPS)
foreach(src IN LISTS MORVI_DATA_FILES)
  get_filename_component(name ${src} NAME)
  set(dst ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name})
  add_custom_command(OUTPUT ${dst} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${dst}
                     DEPENDS ${src} COMMENT "data: ${name}" VERBATIM)
  list(APPEND MORVI_DATA_STAMPS ${dst})
endforeach()
add_custom_target(morvi_data ALL DEPENDS ${MORVI_DATA_STAMPS})

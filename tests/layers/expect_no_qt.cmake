# Passes when no target in REACHED (lines "target Qt-target...") reaches a Qt target.
# Usage: cmake -DREACHED=qt_reached.txt -P expect_no_qt.cmake
file(STRINGS "${REACHED}" lines)
set(failures "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+) (.+)$")
    string(APPEND failures "${CMAKE_MATCH_1} links Qt: ${CMAKE_MATCH_2}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH lines count)
message(STATUS "${count} targets build without Qt")

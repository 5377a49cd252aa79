# Builds the probe TARGET in BUILD_DIR and passes only if it fails on the include of HEADER,
# the compiler saying that it found no such file (GCC's and clang's words).
# Usage: cmake -DBUILD_DIR=... -DTARGET=... -DHEADER=... -P expect_include_fails.cmake
execute_process(
  COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${TARGET}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
string(REPLACE "." "\\." header_pattern "${HEADER}")
if(result EQUAL 0)
  message(FATAL_ERROR "${TARGET} included ${HEADER}, a header of a layer it does not link")
endif()
if(NOT output MATCHES "${header_pattern}'?(: No such file| file not found)")
  message(FATAL_ERROR "${TARGET} failed, but not on the include of ${HEADER}:\n${output}")
endif()
message(STATUS "${TARGET}: ${HEADER} not found, as it should be")

# Runs COMMAND (a ;-list) and fails unless it exits with EXPECT_STATUS and,
# when EXPECT_OUTPUT is given, prints text matching that regular expression.
separate_arguments(_cmd NATIVE_COMMAND "${COMMAND}")
execute_process(COMMAND ${_cmd}
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
message("${_out}${_err}")
if(NOT "${_rc}" STREQUAL "${EXPECT_STATUS}")
  message(FATAL_ERROR "exit status ${_rc}, expected ${EXPECT_STATUS}")
endif()
if(DEFINED EXPECT_OUTPUT AND NOT "${_out}${_err}" MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "output does not match '${EXPECT_OUTPUT}'")
endif()

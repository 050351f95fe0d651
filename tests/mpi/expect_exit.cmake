# Runs COMMAND (a ;-list) and fails unless it exits with EXPECT_STATUS and,
# when EXPECT_OUTPUT is given, prints text matching that regular expression;
# when EXPECT_ABSENT is given, nothing it prints may match that one.
# The command gets a temporary folder of its own (TMPDIR), removed after it:
# a program that stops leaves behind what it put there.
separate_arguments(_cmd NATIVE_COMMAND "${COMMAND}")
string(RANDOM LENGTH 12 _tag)
set(_tmp "${CMAKE_CURRENT_BINARY_DIR}/expect_exit_${_tag}")
file(MAKE_DIRECTORY "${_tmp}")
set(ENV{TMPDIR} "${_tmp}")
execute_process(COMMAND ${_cmd}
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
file(REMOVE_RECURSE "${_tmp}")
message("${_out}${_err}")
if(NOT "${_rc}" STREQUAL "${EXPECT_STATUS}")
  message(FATAL_ERROR "exit status ${_rc}, expected ${EXPECT_STATUS}")
endif()
if(DEFINED EXPECT_OUTPUT AND NOT "${_out}${_err}" MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "output does not match '${EXPECT_OUTPUT}'")
endif()
if(DEFINED EXPECT_ABSENT AND NOT "${EXPECT_ABSENT}" STREQUAL "" AND "${_out}${_err}" MATCHES "${EXPECT_ABSENT}")
  message(FATAL_ERROR "output matches '${EXPECT_ABSENT}', which it must not")
endif()
if(EXPECT_ONCE)
  string(REGEX MATCHALL "${EXPECT_OUTPUT}" _hits "${_out}${_err}")
  list(LENGTH _hits _n)
  if(NOT _n EQUAL 1)
    message(FATAL_ERROR "output matches '${EXPECT_OUTPUT}' ${_n} times, expected once")
  endif()
endif()

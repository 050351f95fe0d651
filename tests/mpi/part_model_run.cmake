# Runs a model case on several processes in a fresh copy of its folder and
# checks the exit status, the console and, when LISTING is given, one
# process's listing:
#   -DCASE_DIR= -DWORK_DIR= -DMPIRUN= (;-list) -DNP= -DEXE= -DNAMFILE=
#   -DEXPECT_STATUS= -DEXPECT_OUTPUT= [-DLISTING= -DEXPECT_LISTING=]
#   [-DBLOCK=name: a folder of that name is made first, so that a process
#    that opens a file of that name fails]
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${CASE_DIR}/ DESTINATION ${WORK_DIR})
if(DEFINED BLOCK AND NOT "${BLOCK}" STREQUAL "")
  file(MAKE_DIRECTORY ${WORK_DIR}/${BLOCK})
endif()
separate_arguments(_mpirun NATIVE_COMMAND "${MPIRUN}")
execute_process(COMMAND ${_mpirun} -n ${NP} ${EXE} ${NAMFILE}
  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 60)
message("${_out}${_err}")
if(NOT "${_rc}" STREQUAL "${EXPECT_STATUS}")
  message(FATAL_ERROR "exit status ${_rc}, expected ${EXPECT_STATUS}")
endif()
if(NOT "${_out}${_err}" MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "output does not match '${EXPECT_OUTPUT}'")
endif()
if(DEFINED LISTING AND NOT "${LISTING}" STREQUAL "")
  file(READ ${WORK_DIR}/${LISTING} _lst)
  if(NOT "${_lst}" MATCHES "${EXPECT_LISTING}")
    message(FATAL_ERROR "listing ${LISTING} does not match '${EXPECT_LISTING}'")
  endif()
endif()

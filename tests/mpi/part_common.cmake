# The steps every script shares that runs a case serially and partitioned in
# fresh copies of the case and compares the runs. Reads CASE_DIR, EXE and
# MPIRUN (;-list), and for part_check_heads WORK_DIR, COMPARE, HEAD, LISTING,
# TOL and an optional BUDTOL.
separate_arguments(_mpirun NATIVE_COMMAND "${MPIRUN}")

# A fresh copy of the case in dir: nothing of an earlier run is left.
function(part_fresh_copy dir)
  file(REMOVE_RECURSE ${dir})
  file(COPY ${CASE_DIR}/ DESTINATION ${dir})
endfunction()

# Runs the model with name file namfile in dir, serially when np is 0 and
# otherwise on np processes; a failed run stops the script with its status
# and output, after what.
function(part_run dir np namfile timeout what)
  if(np EQUAL 0)
    set(_cmd ${EXE} ${namfile})
  else()
    set(_cmd ${_mpirun} -n ${np} ${EXE} ${namfile})
  endif()
  execute_process(COMMAND ${_cmd} WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT ${timeout})
  if(NOT "${_rc}" STREQUAL "0")
    message(FATAL_ERROR "${what}: status ${_rc}\n${_out}${_err}")
  endif()
endfunction()

# Runs a comparison program (the arguments after failure); its report goes
# to the test's log, and a difference stops the script with failure.
function(part_check failure)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  message("${_out}${_err}")
  if(NOT "${_rc}" STREQUAL "0")
    message(FATAL_ERROR "${failure}")
  endif()
endfunction()

# Compares the heads and budgets of the run on np processes in dir with the
# serial run in WORK_DIR/serial.
function(part_check_heads dir np failure)
  part_check("${failure}" ${COMPARE} ${WORK_DIR}/serial ${dir} ${np} ${HEAD} ${LISTING} ${TOL} ${BUDTOL})
endfunction()

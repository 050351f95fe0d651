# Runs a model with observations and hydrographs serially and then on each
# process count of NPS, every run in a fresh copy of the case, and compares
# each partitioned run with the serial one: heads and budgets (part_compare)
# and the observation save files, the hydrograph file and the observation
# tables of the listing (part_obs_compare).
#   -DCASE_DIR= -DNAMFILE= -DWORK_DIR= -DEXE= -DMPIRUN= (;-list) -DNPS= (;-list)
#   -DCOMPARE= -DOBSCOMPARE= -DHEAD= -DLISTING= -DTOL= -DFILES= (;-list of KIND:FILE)
separate_arguments(_mpirun NATIVE_COMMAND "${MPIRUN}")

function(prepare dir)
  file(REMOVE_RECURSE ${dir})
  file(COPY ${CASE_DIR}/ DESTINATION ${dir})
endfunction()

prepare(${WORK_DIR}/serial)
execute_process(COMMAND ${EXE} ${NAMFILE} WORKING_DIRECTORY ${WORK_DIR}/serial
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 120)
if(NOT "${_rc}" STREQUAL "0")
  message(FATAL_ERROR "serial run: status ${_rc}\n${_out}${_err}")
endif()

foreach(_np IN LISTS NPS)
  set(_dir ${WORK_DIR}/np${_np})
  prepare(${_dir})
  execute_process(COMMAND ${_mpirun} -n ${_np} ${EXE} ${NAMFILE} WORKING_DIRECTORY ${_dir}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 120)
  if(NOT "${_rc}" STREQUAL "0")
    message(FATAL_ERROR "run on ${_np} processes: status ${_rc}\n${_out}${_err}")
  endif()
  execute_process(COMMAND ${COMPARE} ${WORK_DIR}/serial ${_dir} ${_np} ${HEAD} ${LISTING} ${TOL}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  message("${_out}${_err}")
  if(NOT "${_rc}" STREQUAL "0")
    message(FATAL_ERROR "heads or budgets of ${_np} processes differ from the serial run")
  endif()
  execute_process(COMMAND ${OBSCOMPARE} ${WORK_DIR}/serial ${_dir} ${_np} ${TOL} ${LISTING} ${FILES}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  message("${_out}${_err}")
  if(NOT "${_rc}" STREQUAL "0")
    message(FATAL_ERROR "observation output of ${_np} processes differs from the serial run")
  endif()
endforeach()

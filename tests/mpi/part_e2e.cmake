# Runs one model serially and then partitioned on each process count of NPS,
# every run in a fresh copy of the case, and compares each partitioned run
# with the serial one (part_compare). The solver line of the case's name file
# (PCG) is replaced by the parallel Krylov solver with the case's VUV file.
#   -DCASE_DIR= -DNAMFILE= -DVUVFILE= -DWORK_DIR= -DEXE= -DMPIRUN= (;-list)
#   -DNPS= (;-list) -DCOMPARE= -DHEAD= -DLISTING= -DTOL= [-DBUDTOL=]
separate_arguments(_mpirun NATIVE_COMMAND "${MPIRUN}")
file(READ ${CASE_DIR}/${NAMFILE} _nam)
if(DEFINED VUVFILE AND NOT "${VUVFILE}" STREQUAL "")
  string(REGEX REPLACE "(^|\n)PCG[ \t]+([0-9]+)[^\n]*" "\\1VUV \\2 part.vuv" _nam "${_nam}")
endif()

function(prepare dir)
  file(REMOVE_RECURSE ${dir})
  file(COPY ${CASE_DIR}/ DESTINATION ${dir})
  if(DEFINED VUVFILE AND NOT "${VUVFILE}" STREQUAL "")
    configure_file(${VUVFILE} ${dir}/part.vuv COPYONLY)
  endif()
  file(WRITE ${dir}/part.nam "${_nam}")
endfunction()

prepare(${WORK_DIR}/serial)
execute_process(COMMAND ${EXE} part.nam WORKING_DIRECTORY ${WORK_DIR}/serial
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 300)
if(NOT "${_rc}" STREQUAL "0")
  message(FATAL_ERROR "serial run: status ${_rc}\n${_out}${_err}")
endif()

foreach(_np IN LISTS NPS)
  set(_dir ${WORK_DIR}/np${_np})
  prepare(${_dir})
  execute_process(COMMAND ${_mpirun} -n ${_np} ${EXE} part.nam WORKING_DIRECTORY ${_dir}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 300)
  if(NOT "${_rc}" STREQUAL "0")
    message(FATAL_ERROR "run on ${_np} processes: status ${_rc}\n${_out}${_err}")
  endif()
  execute_process(COMMAND ${COMPARE} ${WORK_DIR}/serial ${_dir} ${_np} ${HEAD} ${LISTING} ${TOL} ${BUDTOL}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  message("${_out}${_err}")
  if(NOT "${_rc}" STREQUAL "0")
    message(FATAL_ERROR "${_np} processes differ from the serial run")
  endif()
endforeach()

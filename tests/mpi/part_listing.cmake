# Runs a case serially and partitioned, each run in a fresh copy of the case
# with its own VUV file copied to the name the name file gives, and checks
# that every process's listing names the cells as the serial listing does
# (part_listing_compare) and that the heads and budgets agree (part_compare).
#   -DCASE_DIR= -DWORK_DIR= -DEXE= -DMPIRUN= (;-list) -DVUVNAME=
#   -DSERIAL_VUV= -DRUNS= (;-list of NP:VUVFILE) -DCOMPARE= -DLISTCOMPARE=
#   -DNAMFILE= -DHEAD= -DLISTING= -DTOL= -DRATETOL=
separate_arguments(_mpirun NATIVE_COMMAND "${MPIRUN}")

function(prepare dir vuv)
  file(REMOVE_RECURSE ${dir})
  file(COPY ${CASE_DIR}/ DESTINATION ${dir})
  configure_file(${CASE_DIR}/${vuv} ${dir}/${VUVNAME} COPYONLY)
endfunction()

prepare(${WORK_DIR}/serial ${SERIAL_VUV})
execute_process(COMMAND ${EXE} ${NAMFILE} WORKING_DIRECTORY ${WORK_DIR}/serial
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 60)
if(NOT "${_rc}" STREQUAL "0")
  message(FATAL_ERROR "serial run: status ${_rc}\n${_out}${_err}")
endif()

foreach(_run IN LISTS RUNS)
  string(REPLACE ":" ";" _parts "${_run}")
  list(GET _parts 0 _np)
  list(GET _parts 1 _vuv)
  set(_dir ${WORK_DIR}/np${_np}_${_vuv})
  prepare(${_dir} ${_vuv})
  execute_process(COMMAND ${_mpirun} -n ${_np} ${EXE} ${NAMFILE} WORKING_DIRECTORY ${_dir}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 60)
  if(NOT "${_rc}" STREQUAL "0")
    message(FATAL_ERROR "run on ${_np} processes with ${_vuv}: status ${_rc}\n${_out}${_err}")
  endif()
  execute_process(COMMAND ${COMPARE} ${WORK_DIR}/serial ${_dir} ${_np} ${HEAD} ${LISTING} ${TOL}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  message("${_out}${_err}")
  if(NOT "${_rc}" STREQUAL "0")
    message(FATAL_ERROR "${_np} processes with ${_vuv} differ from the serial run")
  endif()
  set(_listings "")
  math(EXPR _last "${_np} - 1")
  foreach(_p RANGE ${_last})
    string(LENGTH "${_p}" _len)
    set(_suffix "${_p}")
    if(_len EQUAL 1)
      set(_suffix "00${_p}")
    elseif(_len EQUAL 2)
      set(_suffix "0${_p}")
    endif()
    list(APPEND _listings ${_dir}/${LISTING}.p${_suffix})
  endforeach()
  execute_process(COMMAND ${LISTCOMPARE} ${WORK_DIR}/serial/${LISTING} ${RATETOL} ${_listings}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  message("${_out}${_err}")
  if(NOT "${_rc}" STREQUAL "0")
    message(FATAL_ERROR "the listings of ${_np} processes with ${_vuv} name other cells than the serial one")
  endif()
endforeach()

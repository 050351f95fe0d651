# Runs a case serially and partitioned, each run in a fresh copy of the case
# with its own VUV file copied to the name the name file gives, and checks
# that every process's listing names the cells as the serial listing does
# (part_listing_compare) and that the heads and budgets agree (part_compare).
#   -DCASE_DIR= -DWORK_DIR= -DEXE= -DMPIRUN= (;-list) -DVUVNAME=
#   -DSERIAL_VUV= -DRUNS= (;-list of NP:VUVFILE) -DCOMPARE= -DLISTCOMPARE=
#   -DNAMFILE= -DHEAD= -DLISTING= -DTOL= -DRATETOL=
include(${CMAKE_CURRENT_LIST_DIR}/part_common.cmake)

function(prepare dir vuv)
  part_fresh_copy(${dir})
  configure_file(${CASE_DIR}/${vuv} ${dir}/${VUVNAME} COPYONLY)
endfunction()

prepare(${WORK_DIR}/serial ${SERIAL_VUV})
part_run(${WORK_DIR}/serial 0 ${NAMFILE} 60 "serial run")

foreach(_run IN LISTS RUNS)
  string(REPLACE ":" ";" _parts "${_run}")
  list(GET _parts 0 _np)
  list(GET _parts 1 _vuv)
  set(_dir ${WORK_DIR}/np${_np}_${_vuv})
  prepare(${_dir} ${_vuv})
  part_run(${_dir} ${_np} ${NAMFILE} 60 "run on ${_np} processes with ${_vuv}")
  part_check_heads(${_dir} ${_np} "${_np} processes with ${_vuv} differ from the serial run")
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
  part_check("the listings of ${_np} processes with ${_vuv} name other cells than the serial one"
    ${LISTCOMPARE} ${WORK_DIR}/serial/${LISTING} ${RATETOL} ${_listings})
endforeach()

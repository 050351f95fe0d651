# Runs a model with observations and hydrographs serially and then on each
# process count of NPS, every run in a fresh copy of the case, and compares
# each partitioned run with the serial one: heads and budgets (part_compare)
# and the observation save files, the hydrograph file and the observation
# tables of the listing (part_obs_compare).
#   -DCASE_DIR= -DNAMFILE= -DWORK_DIR= -DEXE= -DMPIRUN= (;-list) -DNPS= (;-list)
#   -DCOMPARE= -DOBSCOMPARE= -DHEAD= -DLISTING= -DTOL= -DFILES= (;-list of KIND:FILE)
#   optional -DARRAYS= (;-list of further files of saved layer arrays, compared
#   like the head file), -DNOTABLES=1 (a model without observation tables; with
#   no FILES either, only heads, budgets and arrays are compared) and -DBUDTOL=
include(${CMAKE_CURRENT_LIST_DIR}/part_common.cmake)

part_fresh_copy(${WORK_DIR}/serial)
part_run(${WORK_DIR}/serial 0 ${NAMFILE} 120 "serial run")

foreach(_np IN LISTS NPS)
  set(_dir ${WORK_DIR}/np${_np})
  part_fresh_copy(${_dir})
  part_run(${_dir} ${_np} ${NAMFILE} 120 "run on ${_np} processes")
  part_check_heads(${_dir} ${_np} "heads or budgets of ${_np} processes differ from the serial run")
  foreach(_arr IN LISTS ARRAYS)
    part_check("${_arr} of ${_np} processes differs from the serial run"
      ${COMPARE} ${WORK_DIR}/serial ${_dir} ${_np} ${_arr} ${LISTING} ${TOL} ${BUDTOL})
  endforeach()
  set(_tables ${LISTING})
  if(NOTABLES)
    if("${FILES}" STREQUAL "")
      continue()
    endif()
    set(_tables -)
  endif()
  part_check("observation output of ${_np} processes differs from the serial run"
    ${OBSCOMPARE} ${WORK_DIR}/serial ${_dir} ${_np} ${TOL} ${_tables} ${FILES})
endforeach()

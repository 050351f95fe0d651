# Runs one model serially and then partitioned on each process count of NPS,
# every run in a fresh copy of the case, and compares each partitioned run
# with the serial one (part_compare). The solver line of the case's name file
# (PCG) is replaced by the parallel Krylov solver with the case's VUV file.
#   -DCASE_DIR= -DNAMFILE= -DVUVFILE= -DWORK_DIR= -DEXE= -DMPIRUN= (;-list)
#   -DNPS= (;-list) -DCOMPARE= -DHEAD= -DLISTING= -DTOL= [-DBUDTOL=]
include(${CMAKE_CURRENT_LIST_DIR}/part_common.cmake)
file(READ ${CASE_DIR}/${NAMFILE} _nam)
if(DEFINED VUVFILE AND NOT "${VUVFILE}" STREQUAL "")
  string(REGEX REPLACE "(^|\n)PCG[ \t]+([0-9]+)[^\n]*" "\\1VUV \\2 part.vuv" _nam "${_nam}")
endif()

function(prepare dir)
  part_fresh_copy(${dir})
  if(DEFINED VUVFILE AND NOT "${VUVFILE}" STREQUAL "")
    configure_file(${VUVFILE} ${dir}/part.vuv COPYONLY)
  endif()
  file(WRITE ${dir}/part.nam "${_nam}")
endfunction()

prepare(${WORK_DIR}/serial)
part_run(${WORK_DIR}/serial 0 part.nam 300 "serial run")

foreach(_np IN LISTS NPS)
  set(_dir ${WORK_DIR}/np${_np})
  prepare(${_dir})
  part_run(${_dir} ${_np} part.nam 300 "run on ${_np} processes")
  part_check_heads(${_dir} ${_np} "${_np} processes differ from the serial run")
endforeach()

# Runs a model that writes its heads as rasters serially and on NP
# processes, merges the per-process pieces of the partitioned run with
# "-pksmergevgfdelete" and compares the merged raster with the serial one.
#   -DCASE_DIR= -DNAMFILE= -DWORK_DIR= -DEXE= -DMPIRUN= (;-list) -DNP=
#   -DCOMPARE= -DRASTER= (path of the raster below the run folder) -DTOL=
separate_arguments(_mpirun NATIVE_COMMAND "${MPIRUN}")
foreach(_d serial par)
  file(REMOVE_RECURSE ${WORK_DIR}/${_d})
  file(COPY ${CASE_DIR}/ DESTINATION ${WORK_DIR}/${_d})
endforeach()

function(run dir)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 60)
  if(NOT "${_rc}" STREQUAL "0")
    message(FATAL_ERROR "${ARGN}: status ${_rc}\n${_out}${_err}")
  endif()
endfunction()

run(${WORK_DIR}/serial ${EXE} ${NAMFILE})
run(${WORK_DIR}/par ${_mpirun} -n ${NP} ${EXE} ${NAMFILE})

# One piece per process, and the list of the master's rasters.
get_filename_component(_rdir ${RASTER} DIRECTORY)
get_filename_component(_rbase ${RASTER} NAME_WE)
file(GLOB _pieces ${WORK_DIR}/par/${_rdir}/${_rbase}_p*.vgf)
list(LENGTH _pieces _n)
if(NOT _n EQUAL NP)
  message(FATAL_ERROR "${_n} pieces of ${RASTER}, expected ${NP}")
endif()
if(NOT EXISTS ${WORK_DIR}/par/pksvgfout.txt)
  message(FATAL_ERROR "no merge list pksvgfout.txt")
endif()
file(READ ${WORK_DIR}/par/pksvgfout.txt _list)
message("pksvgfout.txt:\n${_list}")

run(${WORK_DIR}/par ${EXE} -pksmergevgfdelete pksvgfout.txt)
file(GLOB _left ${WORK_DIR}/par/${_rdir}/${_rbase}_p*.vgf)
if(_left)
  message(FATAL_ERROR "pieces left after the merge: ${_left}")
endif()
run(${WORK_DIR} ${COMPARE} serial/${RASTER} par/${RASTER} ${TOL})

# The bundled sample drawing is exactly what its generator writes.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${GEN} ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gen-sample failed: ${rc}")
endif()
foreach(ext PL1 PL2 CRD)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/SITEPLAN.${ext} ${SAMPLES}/SITEPLAN.${ext}
                  RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "samples/SITEPLAN.${ext} differs from what gen-sample writes; regenerate it with: gen-sample samples")
  endif()
endforeach()

# Runs the font-table generator on the installed Hershey data and compares its
# output with the committed table. Called by CTest with PYTHON, GENERATOR, DATA,
# COMMITTED and OUT set.
foreach(f rowmans.jhf rowmant.jhf timesr.jhf)
  if(NOT EXISTS "${DATA}/${f}")
    message("SKIPPED: ${DATA}/${f} is absent (install the Debian package hershey-fonts-data)")
    return()
  endif()
endforeach()

file(REMOVE "${OUT}")
execute_process(COMMAND "${PYTHON}" "${GENERATOR}" "${OUT}" "${DATA}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the generator failed (${rc})")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}" "${COMMITTED}" RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} differs from what the generator makes of ${DATA} (see ${OUT}); "
                      "regenerate it with: python3 tools/dev/hershey/gen_hershey.py lettering/hershey_table.cpp")
endif()

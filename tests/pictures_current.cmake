# Draws the pictures of the bundled examples with this build and checks that they are the ones
# checked in under doc/pictures, which the README shows.
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${SOURCE_DIR}/scripts/pictures" "${BIN_DIR}" "${OUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "scripts/pictures failed: ${result}")
endif()
foreach(picture labels.svg mesh.svg block.svg conventions.svg)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/${picture}"
                          "${SOURCE_DIR}/doc/pictures/${picture}" RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${picture} differs from doc/pictures/${picture}: run scripts/demo and "
                        "copy build/demo/pictures/${picture} there")
  endif()
endforeach()

# examples/cpp built against the installed tree as an out-of-tree project would build it, then
# measure_box run beside the program it stands for: the same stdout, stderr and exit status.
# Arguments: PREFIX (the installed tree), SOURCE_DIR, BINARY_DIR (this build), BIN_DIR (its
# programs), WORK_DIR, GENERATOR, MAKE_PROGRAM, CXX_COMPILER, BUILD_TYPE, CXX_FLAGS, LINK_FLAGS.
function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

# Relocatable: the package names no path of the tree it was built in, nor of the prefix.
file(GLOB package_files "${PREFIX}/lib*/cmake/shapemeasure/*.cmake"
     "${PREFIX}/lib*/*/cmake/shapemeasure/*.cmake")
if(NOT package_files)
  fail("no CMake package shapemeasure under ${PREFIX}")
endif()
foreach(file IN LISTS package_files)
  file(READ "${file}" text)
  foreach(path "${SOURCE_DIR}" "${BINARY_DIR}" "${PREFIX}")
    string(FIND "${text}" "${path}" at)
    if(NOT at EQUAL -1)
      fail("${file} names ${path}: the package would not move with its prefix")
    endif()
  endforeach()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/examples/cpp" -B "${WORK_DIR}/build"
                        -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
                        "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
                        "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}"
                        "-DCMAKE_PREFIX_PATH=${PREFIX}"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  fail("configuring examples/cpp against ${PREFIX} failed:\n${out}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/build"
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  fail("building examples/cpp failed:\n${out}")
endif()
set(measure_box "${WORK_DIR}/build/measure_box")

# 300 points of a flattened cloud, tilted (each coordinate leans on the one before), three
# decimals each, after a count line that is not a point; a file of one point; an empty file.
set(points "300\n")
set(seed 12345)
foreach(k RANGE 1 300)
  set(line "")
  set(previous 0)
  foreach(scale 9000 4000 1500)
    math(EXPR seed "(${seed} * 1103515245 + 12345) % 2147483648")
    math(EXPR value "${seed} % (2 * ${scale}) - ${scale} + ${previous} / 3")
    set(previous ${value})
    if(value LESS 0)
      math(EXPR magnitude "-${value}")
      set(sign "-")
    else()
      set(magnitude ${value})
      set(sign "")
    endif()
    math(EXPR whole "${magnitude} / 1000")
    math(EXPR thousandths "${magnitude} % 1000 + 1000")
    string(SUBSTRING "${thousandths}" 1 3 thousandths)
    string(APPEND line "${sign}${whole}.${thousandths} ")
  endforeach()
  string(APPEND points "${line}\n")
endforeach()
file(WRITE "${WORK_DIR}/points.txt" "${points}")
file(WRITE "${WORK_DIR}/point.txt" "1.5 -2.25 3e2\n")
file(WRITE "${WORK_DIR}/empty.txt" "")

# Each case: the arguments of measure_box, a file name standing for its file in WORK_DIR; the
# program is meshaxes_<method>, or meshaxes for diameter, with the file and the step.
set(cases
    "points.txt lis 3" "points.txt sil 3" "points.txt lsi 3" "points.txt sli 3"
    "points.txt sil" "points.txt diameter" "point.txt diameter" "point.txt lsi 10"
    "points.txt diameter 3" "missing.txt sli 0" "missing.txt lis 1e-300" "missing.txt sil 2"
    "empty.txt lis 1" "empty.txt diameter")
set(successes 0)
foreach(case IN LISTS cases)
  separate_arguments(args UNIX_COMMAND "${case}")
  list(POP_FRONT args file method)
  set(path "${WORK_DIR}/${file}")
  if(method STREQUAL "diameter")
    set(program "${BIN_DIR}/meshaxes")
  else()
    set(program "${BIN_DIR}/meshaxes_${method}")
  endif()
  execute_process(COMMAND "${program}" "${path}" ${args}
                  OUTPUT_VARIABLE want_out ERROR_VARIABLE want_err RESULT_VARIABLE want_status)
  execute_process(COMMAND "${measure_box}" "${path}" ${method} ${args}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT out STREQUAL want_out OR NOT err STREQUAL want_err OR NOT status STREQUAL want_status)
    fail("measure_box ${case}: status ${status}, stdout\n${out}stderr\n${err}"
         "but ${program} printed: status ${want_status}, stdout\n${want_out}stderr\n${want_err}")
  endif()
  if(status EQUAL 0)
    math(EXPR successes "${successes} + 1")
  endif()
endforeach()
# The table's first eight cases measure; the rest fail.
if(NOT successes EQUAL 8)
  fail("${successes} of the cases succeeded, 8 expected")
endif()

# Its own arguments: a method it does not know, a missing method.
foreach(args "points.txt lls 3" "points.txt")
  separate_arguments(args UNIX_COMMAND "${args}")
  execute_process(COMMAND "${measure_box}" ${args} WORKING_DIRECTORY "${WORK_DIR}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 1 OR NOT out STREQUAL "" OR err STREQUAL "")
    fail("measure_box ${args}: status ${status}, stdout '${out}', stderr '${err}'")
  endif()
endforeach()

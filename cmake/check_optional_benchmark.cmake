# Configures the source tree afresh as if Google Benchmark were not installed, and checks
# that the configure succeeds and says in one line what it leaves out. Used by CTest as
#   cmake -DSOURCE_DIR=<source tree> -DSCRATCH=<scratch dir> -DGENERATOR=<generator>
#         -P check_optional_benchmark.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${SCRATCH}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${SCRATCH}" -G "${GENERATOR}"
          -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DBUILD_TESTING=OFF
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
file(REMOVE_RECURSE "${SCRATCH}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configure without Google Benchmark failed (${rc}):\n${out}\n${err}")
endif()
string(REGEX MATCHALL "Google Benchmark not found[^\n]*" said "${out}")
list(LENGTH said lines)
if(NOT lines EQUAL 1)
  message(FATAL_ERROR "expected one line about the missing Google Benchmark, got ${lines}:\n${out}")
endif()

# Fails when a C or C++ source of the tree departs from .clang-format. Used by CTest as
#   cmake -DSOURCE_DIR=<source tree> -DCLANG_FORMAT=<clang-format> -P check_format.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format was not found (Debian package clang-format)")
endif()
file(GLOB_RECURSE sources LIST_DIRECTORIES false
     "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.h"
     "${SOURCE_DIR}/tests/*.cpp" "${SOURCE_DIR}/tests/*.h"
     "${SOURCE_DIR}/bench/*.cpp" "${SOURCE_DIR}/bench/*.c"
     "${SOURCE_DIR}/fuzz/*.cpp")
execute_process(
  COMMAND "${CLANG_FORMAT}" --style=file --dry-run --Werror ${sources}
  WORKING_DIRECTORY "${SOURCE_DIR}"
  RESULT_VARIABLE rc
  ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "These lines depart from .clang-format (run clang-format -i on them):\n${out}")
endif()

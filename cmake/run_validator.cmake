# Runs one validator of the desktop data; used by CTest as
#   cmake -DTOOL=<program> -DPACKAGE=<Debian package> [-DFAIL_PATTERN=<regex>]
#         -P run_validator.cmake -- <arguments...>
# A missing validator fails the test: CI installs it, and a quiet skip would hide a bad file.
# FAIL_PATTERN catches findings that the tool reports but does not turn into an exit code.

cmake_minimum_required(VERSION 3.25)

find_program(tool_path "${TOOL}")
if(NOT tool_path)
  message(FATAL_ERROR "${TOOL} was not found; install the Debian package ${PACKAGE} "
                      "(scripts/test.sh does so)")
endif()

set(args "")
set(after_separator FALSE)
math(EXPR last_arg "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last_arg})
  if(after_separator)
    list(APPEND args "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_separator TRUE)
  endif()
endforeach()

execute_process(COMMAND "${tool_path}" ${args}
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed with exit code ${rc}")
endif()
if(DEFINED FAIL_PATTERN AND NOT FAIL_PATTERN STREQUAL "" AND out MATCHES "${FAIL_PATTERN}")
  message(FATAL_ERROR "${TOOL} reported findings; see above")
endif()

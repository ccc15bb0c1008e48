# Installs a build tree under a scratch DESTDIR with prefix /usr, the way a distribution
# package does, and checks that exactly the expected files land in their standard places.
# Used by CTest as
#   cmake -DBUILD_DIR=<build tree> -DSOURCE_DIR=<source tree> -DSTAGE=<scratch dir>
#         -P check_install.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${STAGE}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${STAGE}"
          "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed with exit code ${rc} (is orvane built?)")
endif()

# Installed path, then the source file it must be a verbatim copy of ("" for built files).
set(expected
  usr/bin/orvane ""
  usr/share/applications/org.orvane.Orvane.desktop data/org.orvane.Orvane.desktop
  usr/share/icons/hicolor/scalable/apps/org.orvane.Orvane.svg data/org.orvane.Orvane.svg
  usr/share/metainfo/org.orvane.Orvane.metainfo.xml data/org.orvane.Orvane.metainfo.xml
  usr/share/doc/orvane/copyright LICENSE)

set(problems "")
set(expected_paths "")
list(LENGTH expected n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET expected ${i} path)
  list(GET expected ${j} source)
  list(APPEND expected_paths "${path}")
  if(NOT EXISTS "${STAGE}/${path}" OR IS_DIRECTORY "${STAGE}/${path}")
    string(APPEND problems "  missing: ${path}\n")
  elseif(source STREQUAL "")
    file(SIZE "${STAGE}/${path}" size)
    if(size EQUAL 0)
      string(APPEND problems "  empty: ${path}\n")
    endif()
  else()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
                            "${SOURCE_DIR}/${source}" "${STAGE}/${path}"
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      string(APPEND problems "  not a copy of ${source}: ${path}\n")
    endif()
  endif()
endforeach()

# Anything else in the package (static libraries, headers, test programs) is a leak.
file(GLOB_RECURSE installed LIST_DIRECTORIES FALSE RELATIVE "${STAGE}" "${STAGE}/*")
foreach(path IN LISTS installed)
  if(NOT path IN_LIST expected_paths)
    string(APPEND problems "  unexpected: ${path}\n")
  endif()
endforeach()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "Install tree under ${STAGE} is wrong:\n${problems}")
endif()
list(LENGTH expected_paths count)
message(STATUS "All ${count} expected files are installed under ${STAGE}/usr")

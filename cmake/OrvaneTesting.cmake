# orvane_add_qtest(<name> [X11] SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>])
# Builds one QtTest program and registers it with CTest. Every test runs offscreen, with
# HOME, XDG_* folders of its own under the build tree, so nothing of the user's is touched.
# An X11 test runs on a virtual X server and a D-Bus session of its own instead (xvfb-run,
# dbus-run-session), as on a desktop: Qt's X11 platform looks for the session bus at start.
# Without those tools it is skipped.
find_program(ORVANE_XVFB_RUN xvfb-run)
find_program(ORVANE_DBUS_RUN_SESSION dbus-run-session)
function(orvane_add_qtest name)
  cmake_parse_arguments(ARG "X11" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test orvane_options)
  # Helpers that tests of several folders share.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  # Test classes carry Q_OBJECT; moc must run also where the Qt app targets are off.
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  set(platform offscreen)
  if(ARG_X11)
    if(NOT ORVANE_XVFB_RUN OR NOT ORVANE_DBUS_RUN_SESSION)
      message(STATUS "${name} skipped: xvfb-run or dbus-run-session not found")
      return()
    endif()
    set(platform xcb)
    add_test(NAME ${name} COMMAND ${ORVANE_XVFB_RUN} -a -s "-screen 0 1024x768x24 -nolisten tcp"
                                  ${ORVANE_DBUS_RUN_SESSION} -- $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()

  set(home "${CMAKE_BINARY_DIR}/test-home/${name}")
  file(MAKE_DIRECTORY "${home}/config" "${home}/data" "${home}/cache" "${home}/runtime")
  file(CHMOD "${home}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=${platform};HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;XDG_RUNTIME_DIR=${home}/runtime;${ARG_ENV}")
endfunction()

# Install rules for the calculator and its desktop integration (entry, icon, AppStream
# metainfo), the Debian package made by CPack, and the tests that validate all three.
# Included from the top-level CMakeLists.txt once the orvane target exists.

include(GNUInstallDirs)

set(ORVANE_APP_ID org.orvane.Orvane)
set(_orvane_data_dir "${PROJECT_SOURCE_DIR}/data")

# Qt's project setup adds $ORIGIN/../lib for bundled libraries; we ship none, and a
# search path in a /usr/bin program is a packaging fault.
set_target_properties(orvane PROPERTIES INSTALL_RPATH "")

install(TARGETS orvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${_orvane_data_dir}/${ORVANE_APP_ID}.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${_orvane_data_dir}/${ORVANE_APP_ID}.svg"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES "${_orvane_data_dir}/${ORVANE_APP_ID}.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE"
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/orvane RENAME copyright)

set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "The Orvane developers")
set(CPACK_PACKAGE_CONTACT "The Orvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "RPN desktop calculator")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Orvane developers")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The package synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orvane is a desktop calculator that works in reverse Polish notation. It shows
the top four levels of the stack, has six memory registers, undo, drop, swap
and roll, can be driven entirely from the keyboard, and follows a light, dark
or system theme.")
# Qt's Wayland platform plugin is loaded at run time, so no library dependency names it;
# without it a Wayland desktop runs Orvane through XWayland only.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland")
# Without dpkg-shlibdeps the package still builds, only without library dependencies.
find_program(ORVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ORVANE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.cache/" "/build/" "/build-[^/]*/")
include(CPack)

# include(CTest), which defines BUILD_TESTING, comes later in the top-level file, so the
# tests are registered once that file has been read.
function(_orvane_add_install_tests)
  if(NOT BUILD_TESTING)
    return()
  endif()
  add_test(NAME test_desktop_entry
           COMMAND "${CMAKE_COMMAND}" -DTOOL=desktop-file-validate -DPACKAGE=desktop-file-utils
                   "-DFAIL_PATTERN=(error|warning|hint): "
                   -P "${PROJECT_SOURCE_DIR}/cmake/run_validator.cmake"
                   -- "${_orvane_data_dir}/${ORVANE_APP_ID}.desktop")
  # Errors, warnings and infos fail; pedantic notes are only shown, because the one left
  # is about the upper-case letter that the reverse-DNS id keeps on purpose.
  add_test(NAME test_metainfo
           COMMAND "${CMAKE_COMMAND}" -DTOOL=appstreamcli -DPACKAGE=appstream
                   "-DFAIL_PATTERN=(^|[\n ])[EWI]: "
                   -P "${PROJECT_SOURCE_DIR}/cmake/run_validator.cmake"
                   -- validate --pedantic --no-net "${_orvane_data_dir}/${ORVANE_APP_ID}.metainfo.xml")
  add_test(NAME test_install_layout
           COMMAND "${CMAKE_COMMAND}" "-DBUILD_DIR=${PROJECT_BINARY_DIR}"
                   "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
                   "-DSTAGE=${PROJECT_BINARY_DIR}/install-test"
                   -P "${PROJECT_SOURCE_DIR}/cmake/check_install.cmake")
  set_tests_properties(test_install_layout PROPERTIES FIXTURES_SETUP orvane_install_tree)
  # On the installed tree the metainfo is checked against its neighbours: the desktop
  # entry that its launchable names must be there under that name.
  add_test(NAME test_installed_metainfo
           COMMAND "${CMAKE_COMMAND}" -DTOOL=appstreamcli -DPACKAGE=appstream
                   "-DFAIL_PATTERN=(^|[\n ])[EWI]: "
                   -P "${PROJECT_SOURCE_DIR}/cmake/run_validator.cmake"
                   -- validate-tree --pedantic --no-net "${PROJECT_BINARY_DIR}/install-test/usr")
  set_tests_properties(test_installed_metainfo PROPERTIES FIXTURES_REQUIRED orvane_install_tree)
endfunction()
cmake_language(DEFER CALL _orvane_add_install_tests)

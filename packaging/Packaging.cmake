# What `cmake --install` puts beside the programs, and the Debian package (cpack -G DEB).
# The programs install themselves (app/, ctl/).
include(GNUInstallDirs)

set(DIALDECK_DATA_DIR ${CMAKE_INSTALL_DATADIR}/dialdeck)
# udev reads /usr/lib/udev/rules.d (and /etc/udev/rules.d): never the multiarch library folder.
set(DIALDECK_UDEV_RULES_DIR lib/udev/rules.d)

install(FILES ${PROJECT_SOURCE_DIR}/data/Items.itm ${PROJECT_SOURCE_DIR}/data/default.itm
              ${PROJECT_SOURCE_DIR}/data/multitap.txt
        DESTINATION ${DIALDECK_DATA_DIR})
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/dialdeck-start DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/dialdeck.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/dialdeck.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/70-dialdeck.rules DESTINATION ${DIALDECK_UDEV_RULES_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/dialdeck)

# Every file an install must put in place, for the test below.
set(dialdeck_installed_files
    ${CMAKE_INSTALL_BINDIR}/dialdeckctl
    ${CMAKE_INSTALL_BINDIR}/dialdeck-start
    ${DIALDECK_DATA_DIR}/Items.itm
    ${DIALDECK_DATA_DIR}/default.itm
    ${DIALDECK_DATA_DIR}/multitap.txt
    ${CMAKE_INSTALL_DATADIR}/applications/dialdeck.desktop
    ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps/dialdeck.svg
    ${DIALDECK_UDEV_RULES_DIR}/70-dialdeck.rules
)
if(TARGET dialdeck)
    list(APPEND dialdeck_installed_files ${CMAKE_INSTALL_BINDIR}/dialdeck
         ${CMAKE_INSTALL_BINDIR}/dialdeck-demo)
endif()

if(DIALDECK_BUILD_TESTS)
    add_test(NAME packaging.install
        COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
                -DPREFIX=${PROJECT_BINARY_DIR}/packaging-install-test
                -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINDIR=${CMAKE_INSTALL_BINDIR}
                "-DFILES=${dialdeck_installed_files}"
                -P ${CMAKE_CURRENT_LIST_DIR}/InstallTest.cmake)
    set_tests_properties(packaging.install PROPERTIES TIMEOUT 120
        ENVIRONMENT "ASAN_OPTIONS=verify_asan_link_order=0")
endif()

# --- Debian package
# The Maintainer field names whoever builds the package, as Debian's own tools do: DEBFULLNAME
# and DEBEMAIL, or DIALDECK_PACKAGE_CONTACT. A local build without them names no address.
set(dialdeck_default_contact "Dialdeck (local build)")
if(NOT "$ENV{DEBEMAIL}" STREQUAL "")
    set(dialdeck_default_contact "$ENV{DEBEMAIL}")  # it may hold "Name <address>" itself
    if(NOT "$ENV{DEBFULLNAME}" STREQUAL "" AND NOT "$ENV{DEBEMAIL}" MATCHES "<")
        set(dialdeck_default_contact "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
    endif()
endif()
set(DIALDECK_PACKAGE_CONTACT "${dialdeck_default_contact}"
    CACHE STRING "Maintainer of the Debian package: Name <address>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dialdeck)
set(CPACK_PACKAGE_VENDOR Dialdeck)
set(CPACK_PACKAGE_CONTACT ${DIALDECK_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "work a Motorola P2K phone's keypad from the computer")
set(CPACK_PACKAGE_DESCRIPTION "Dialdeck shows a Motorola P2K phone's keypad in a window and \
gives each phone key up to two computer keys: pressing one makes the phone act as if its own key \
had been pressed. A phone attached as a modem is switched to P2K mode. The package holds the \
window (dialdeck), a demo on a virtual phone (dialdeck-demo), a command-line tool (dialdeckctl) \
and a udev rule that gives the user at the seat access to the phone.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY dialdeck)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

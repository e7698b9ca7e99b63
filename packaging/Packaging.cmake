# What `cmake --install` puts beside the programs, and the Debian package (cpack -G DEB).
# The programs install themselves (app/, ctl/).
include(GNUInstallDirs)

# The release's date, in the changelog, the AppStream data and at the foot of the manual pages:
# the same bytes whenever and wherever the package is built.
set(DIALDECK_RELEASE_EPOCH 1797422400)  # Wed, 16 Dec 2026 12:00:00 UTC
set(ENV{SOURCE_DATE_EPOCH} ${DIALDECK_RELEASE_EPOCH})
string(TIMESTAMP DIALDECK_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP DIALDECK_RELEASE_DAY "%Y-%m-%d" UTC)
unset(ENV{SOURCE_DATE_EPOCH})

set(DIALDECK_DATA_DIR ${CMAKE_INSTALL_DATADIR}/dialdeck)
# udev reads /usr/lib/udev/rules.d (and /etc/udev/rules.d): never the multiarch library folder.
set(DIALDECK_UDEV_RULES_DIR lib/udev/rules.d)

install(FILES ${PROJECT_SOURCE_DIR}/data/Items.itm ${PROJECT_SOURCE_DIR}/data/default.itm
              ${PROJECT_SOURCE_DIR}/data/multitap.txt
        DESTINATION ${DIALDECK_DATA_DIR})
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/dialdeck-start DESTINATION ${CMAKE_INSTALL_BINDIR})
# The menu entry and the AppStream data go by one reverse-DNS id (DIALDECK_APP_ID), as software
# centres want.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${DIALDECK_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/dialdeck.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/70-dialdeck.rules DESTINATION ${DIALDECK_UDEV_RULES_DIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME dialdeck)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/dialdeck)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/dialdeck)

# What software centres read.
set(DIALDECK_HOMEPAGE "https://github.com/dialdeck/dialdeck"
    CACHE STRING "Dialdeck's home page, named in the AppStream data")
set(DIALDECK_SCREENSHOT_URL "${DIALDECK_HOMEPAGE}/raw/main/docs/dialdeck.png"
    CACHE STRING "Where software centres fetch the window's screenshot")
configure_file(${CMAKE_CURRENT_LIST_DIR}/${DIALDECK_APP_ID}.metainfo.xml
               ${PROJECT_BINARY_DIR}/metainfo/${DIALDECK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/metainfo/${DIALDECK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon at the sizes the desktops look for, beside the SVG.
include(${CMAKE_CURRENT_LIST_DIR}/Icons.cmake)
set(dialdeck_icon_pngs)
foreach(size 48 64 128 256)
    dialdeck_render_icon(${size} png)
    list(APPEND dialdeck_icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(dialdeck_icons ALL DEPENDS ${dialdeck_icon_pngs})

# Shell completion for dialdeckctl, where bash-completion and fish look for it.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/completion/dialdeckctl.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME dialdeckctl)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/completion/dialdeckctl.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

include(${CMAKE_CURRENT_LIST_DIR}/Manuals.cmake)

# A stripped program (cpack, cmake --install --strip) loses its .comment section too, the
# compilers' names, as dh_strip has it: CMake's strip keeps it. The programs have installed
# themselves by now (app/, ctl/).
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(program dialdeck dialdeck-demo dialdeckctl)
            set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
            if(EXISTS \"\${file}\")
                execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\${file}\"
                                COMMAND_ERROR_IS_FATAL ANY)
            endif()
        endforeach()
    endif()")

# Every file an install must put in place, for the test below.
set(dialdeck_installed_files
    ${CMAKE_INSTALL_BINDIR}/dialdeckctl
    ${CMAKE_INSTALL_BINDIR}/dialdeck-start
    ${DIALDECK_DATA_DIR}/Items.itm
    ${DIALDECK_DATA_DIR}/default.itm
    ${DIALDECK_DATA_DIR}/multitap.txt
    ${CMAKE_INSTALL_DATADIR}/applications/${DIALDECK_APP_ID}.desktop
    ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps/dialdeck.svg
    ${DIALDECK_UDEV_RULES_DIR}/70-dialdeck.rules
    ${CMAKE_INSTALL_DATADIR}/metainfo/${DIALDECK_APP_ID}.metainfo.xml
    ${CMAKE_INSTALL_DATADIR}/bash-completion/completions/dialdeckctl
    ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d/dialdeckctl.fish
    ${CMAKE_INSTALL_DATADIR}/lintian/overrides/dialdeck
    ${CMAKE_INSTALL_MANDIR}/man1/dialdeckctl.1.gz
    ${CMAKE_INSTALL_MANDIR}/man1/dialdeck-start.1.gz
)
foreach(size 48 64 128 256)
    list(APPEND dialdeck_installed_files
         ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps/dialdeck.png)
endforeach()
if(TARGET dialdeck)
    list(APPEND dialdeck_installed_files ${CMAKE_INSTALL_BINDIR}/dialdeck
         ${CMAKE_INSTALL_BINDIR}/dialdeck-demo ${CMAKE_INSTALL_MANDIR}/man1/dialdeck.1.gz
         ${CMAKE_INSTALL_MANDIR}/man1/dialdeck-demo.1.gz)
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
    # What software centres and menus read, checked by the desktops' own validators.
    add_test(NAME packaging.appstream
        COMMAND sh -c "command -v appstreamcli >/dev/null || exit 77; appstreamcli validate --no-net \"$1\"" -
                ${PROJECT_BINARY_DIR}/metainfo/${DIALDECK_APP_ID}.metainfo.xml)
    add_test(NAME packaging.desktop_entry
        COMMAND sh -c "command -v desktop-file-validate >/dev/null || exit 77; desktop-file-validate \"$1\"" -
                ${CMAKE_CURRENT_LIST_DIR}/${DIALDECK_APP_ID}.desktop)
    set_tests_properties(packaging.appstream packaging.desktop_entry
        PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
    # The manual pages against the programs' --help: dialdeckctl's is made from it, line for
    # line; the others are written by hand and name every option.
    set(manual_test ${PROJECT_SOURCE_DIR}/tests/packaging/manual_test.sh)
    add_test(NAME packaging.manual_dialdeck_start
        COMMAND bash ${manual_test} options ${PROJECT_BINARY_DIR}/man/dialdeck-start.1.gz
                ${CMAKE_CURRENT_LIST_DIR}/dialdeck-start)
    set(manual_tests packaging.manual_dialdeck_start)
    # program, then how its page is checked
    foreach(program_mode IN ITEMS dialdeck:options dialdeck-demo:options dialdeckctl:all)
        string(REPLACE ":" ";" program_mode ${program_mode})
        list(GET program_mode 0 program)
        list(GET program_mode 1 mode)
        if(TARGET ${program})
            string(REPLACE "-" "_" test_name packaging.manual_${program})
            add_test(NAME ${test_name}
                COMMAND bash ${manual_test} ${mode} ${PROJECT_BINARY_DIR}/man/${program}.1.gz
                        $<TARGET_FILE:${program}>)
            list(APPEND manual_tests ${test_name})
        endif()
    endforeach()
    set_tests_properties(${manual_tests} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60
        ENVIRONMENT "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0")
    if(TARGET dialdeckctl)
        add_test(NAME packaging.bash_completion
            COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/completion_test.sh
                    ${CMAKE_CURRENT_LIST_DIR}/completion/dialdeckctl.bash $<TARGET_FILE:dialdeckctl>)
        set_tests_properties(packaging.bash_completion PROPERTIES TIMEOUT 60
            ENVIRONMENT "ASAN_OPTIONS=verify_asan_link_order=0")
    endif()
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
# Debian's changelog: one entry for the version, signed by whoever builds the package. A native
# package (no Debian revision), so changelog.gz. Its date is the release's (Manuals.cmake).
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog
               @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
    COMMAND ${DIALDECK_GZIP} -9nkf ${PROJECT_BINARY_DIR}/debian/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog VERBATIM)
add_custom_target(dialdeck_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/dialdeck)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dialdeck)
set(CPACK_PACKAGE_VENDOR Dialdeck)
set(CPACK_PACKAGE_CONTACT ${DIALDECK_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "work a Motorola P2K phone's keypad from the computer")
# The extended description, in lines of at most 80 columns as Debian wants them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Dialdeck shows a Motorola P2K phone's keypad in a window and gives each phone"
    "key up to two computer keys: pressing one makes the phone act as if its own"
    "key had been pressed. A phone attached as a modem is switched to P2K mode."
    "The package holds the window (dialdeck), a demo on a virtual phone"
    "(dialdeck-demo), a command-line tool (dialdeckctl) and a udev rule that gives"
    "the user at the seat access to the phone.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY dialdeck)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

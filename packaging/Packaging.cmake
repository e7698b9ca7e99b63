# What `cmake --install` puts beside the programs, and the Debian package (cpack -G DEB).
# The programs install themselves (app/, ctl/).
include(GNUInstallDirs)

# The release's date, in the changelog, the AppStream data and at the foot of the manual pages:
# the same bytes whenever and wherever the package is built.
set(DIALDECK_RELEASE_EPOCH 1797422400)  # Wed, 16 Dec 2026 12:00:00 UTC
set(ENV{SOURCE_DATE_EPOCH} ${DIALDECK_RELEASE_EPOCH})
string(TIMESTAMP DIALDECK_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP DIALDECK_RELEASE_DAY "%Y-%m-%d" UTC)
string(TIMESTAMP DIALDECK_RELEASE_RPM_DAY "%a %b %d %Y" UTC)
unset(ENV{SOURCE_DATE_EPOCH})

set(DIALDECK_DATA_DIR ${CMAKE_INSTALL_DATADIR}/dialdeck)

# The udev rule goes where udev reads rules: udev's own folder as its pkg-config file names it
# (/lib/udev/rules.d on Debian 12), whatever the prefix. Without that file, the prefix's
# lib/udev/rules.d for /usr and /usr/local (udev reads /usr/local/lib/udev/rules.d too), and
# udev's built-in /usr/lib/udev/rules.d for any other prefix. A packaging that installs the
# rule its own way (debian/, through dh_installudev) turns DIALDECK_INSTALL_UDEV_RULE off.
find_package(PkgConfig QUIET)
set(udevdir "")
if(PKG_CONFIG_FOUND)
    pkg_get_variable(udevdir udev udevdir)
endif()
if(udevdir)
    set(udev_rules_default ${udevdir}/rules.d)
elseif(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/?$")
    set(udev_rules_default lib/udev/rules.d)
else()
    set(udev_rules_default /usr/lib/udev/rules.d)
endif()
set(DIALDECK_UDEV_RULES_DIR ${udev_rules_default} CACHE STRING
    "Where the udev rule is installed (relative: to the prefix); by default udev's own folder")
option(DIALDECK_INSTALL_UDEV_RULE "Install the udev rule" ON)

install(FILES ${PROJECT_SOURCE_DIR}/data/multitap.txt DESTINATION ${DIALDECK_DATA_DIR})
if(DIALDECK_INSTALL_UDEV_RULE)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/70-dialdeck.rules DESTINATION ${DIALDECK_UDEV_RULES_DIR})
endif()
# A program's documentation. What only Debian's package carries (its changelog, copyright and
# lintian overrides) is in debian/.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# dialdeck-start finds the shipped files from where it is, as the install folders have it: by
# a path relative to its own folder where both are inside the prefix (the install can move),
# by the full path otherwise.
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
    set(DIALDECK_SHIPPED_FROM_BIN "${CMAKE_INSTALL_FULL_DATADIR}/dialdeck")
else()
    file(RELATIVE_PATH relative /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${DIALDECK_DATA_DIR})
    set(DIALDECK_SHIPPED_FROM_BIN "$bin/${relative}")
endif()
set(DIALDECK_START ${PROJECT_BINARY_DIR}/packaging/dialdeck-start)
configure_file(${CMAKE_CURRENT_LIST_DIR}/dialdeck-start.in ${DIALDECK_START} @ONLY)

# The menu entry and the AppStream data go by one reverse-DNS id (DIALDECK_APP_ID), as software
# centres want.
set(DIALDECK_SCREENSHOT_URL "${DIALDECK_HOMEPAGE}/raw/main/docs/dialdeck.png"
    CACHE STRING "Where software centres fetch the window's screenshot")
configure_file(${CMAKE_CURRENT_LIST_DIR}/${DIALDECK_APP_ID}.metainfo.xml
               ${PROJECT_BINARY_DIR}/metainfo/${DIALDECK_APP_ID}.metainfo.xml @ONLY)

# The window's files: only where the window is built (DIALDECK_BUILD_APP).
if(TARGET dialdeck)
    install(FILES ${PROJECT_SOURCE_DIR}/data/Items.itm ${PROJECT_SOURCE_DIR}/data/default.itm
            DESTINATION ${DIALDECK_DATA_DIR})
    install(PROGRAMS ${DIALDECK_START} DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/${DIALDECK_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/dialdeck.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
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
endif()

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

# Every file an install must put in place, for the test below: relative ones under the prefix.
set(dialdeck_installed_files
    ${CMAKE_INSTALL_BINDIR}/dialdeckctl
    ${DIALDECK_DATA_DIR}/multitap.txt
    ${CMAKE_INSTALL_DATADIR}/bash-completion/completions/dialdeckctl
    ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d/dialdeckctl.fish
    ${CMAKE_INSTALL_MANDIR}/man1/dialdeckctl.1.gz
    ${CMAKE_INSTALL_DOCDIR}/LICENSE
    ${CMAKE_INSTALL_DOCDIR}/README.md
)
if(DIALDECK_INSTALL_UDEV_RULE)
    list(APPEND dialdeck_installed_files ${DIALDECK_UDEV_RULES_DIR}/70-dialdeck.rules)
endif()
if(TARGET dialdeck)
    list(APPEND dialdeck_installed_files
         ${CMAKE_INSTALL_BINDIR}/dialdeck
         ${CMAKE_INSTALL_BINDIR}/dialdeck-demo
         ${CMAKE_INSTALL_BINDIR}/dialdeck-start
         ${DIALDECK_DATA_DIR}/Items.itm
         ${DIALDECK_DATA_DIR}/default.itm
         ${CMAKE_INSTALL_DATADIR}/applications/${DIALDECK_APP_ID}.desktop
         ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps/dialdeck.svg
         ${CMAKE_INSTALL_DATADIR}/metainfo/${DIALDECK_APP_ID}.metainfo.xml
         ${CMAKE_INSTALL_MANDIR}/man1/dialdeck.1.gz
         ${CMAKE_INSTALL_MANDIR}/man1/dialdeck-demo.1.gz
         ${CMAKE_INSTALL_MANDIR}/man1/dialdeck-start.1.gz)
    foreach(size 48 64 128 256)
        list(APPEND dialdeck_installed_files
             ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps/dialdeck.png)
    endforeach()
endif()

if(BUILD_TESTING)
    # Into a scratch root (DESTDIR), so that a folder outside the prefix (udev's) stays in it.
    add_test(NAME packaging.install
        COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
                -DROOT=${PROJECT_BINARY_DIR}/packaging-install-test -DPREFIX=/dialdeck
                -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINDIR=${CMAKE_INSTALL_BINDIR}
                -DDATADIR=${CMAKE_INSTALL_DATADIR} "-DFILES=${dialdeck_installed_files}"
                -P ${CMAKE_CURRENT_LIST_DIR}/InstallTest.cmake)
    set_tests_properties(packaging.install PROPERTIES TIMEOUT 120
        ENVIRONMENT "ASAN_OPTIONS=verify_asan_link_order=0")
    # The manual pages against the programs' --help: dialdeckctl's is made from it, line for
    # line; the others are written by hand and name every option.
    set(manual_test ${PROJECT_SOURCE_DIR}/tests/packaging/manual_test.sh)
    add_test(NAME packaging.debian
        COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/debian_test.sh ${PROJECT_SOURCE_DIR}
                ${PROJECT_VERSION} "${DIALDECK_RELEASE_DATE}" ${DIALDECK_HOMEPAGE})
    set_tests_properties(packaging.debian PROPERTIES TIMEOUT 60)
    set(manual_tests)
    if(TARGET dialdeck)
        # What software centres and menus read, checked by the desktops' own validators.
        add_test(NAME packaging.appstream
            COMMAND sh -c "command -v appstreamcli >/dev/null || exit 77; appstreamcli validate --no-net \"$1\"" -
                    ${PROJECT_BINARY_DIR}/metainfo/${DIALDECK_APP_ID}.metainfo.xml)
        add_test(NAME packaging.desktop_entry
            COMMAND sh -c "command -v desktop-file-validate >/dev/null || exit 77; desktop-file-validate \"$1\"" -
                    ${CMAKE_CURRENT_LIST_DIR}/${DIALDECK_APP_ID}.desktop)
        set_tests_properties(packaging.appstream packaging.desktop_entry
            PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
        add_test(NAME packaging.manual_dialdeck_start
            COMMAND bash ${manual_test} options ${PROJECT_BINARY_DIR}/man/dialdeck-start.1.gz
                    ${DIALDECK_START})
        list(APPEND manual_tests packaging.manual_dialdeck_start)
    endif()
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

# --- The RPM (cpack -G RPM)
# The Packager tag and the changelog name whoever builds the package, as Debian's own tools do:
# DEBFULLNAME and DEBEMAIL, or DIALDECK_PACKAGE_CONTACT. A local build without them names no
# address.
set(dialdeck_default_contact "Dialdeck (local build)")
if(NOT "$ENV{DEBEMAIL}" STREQUAL "")
    set(dialdeck_default_contact "$ENV{DEBEMAIL}")  # it may hold "Name <address>" itself
    if(NOT "$ENV{DEBFULLNAME}" STREQUAL "" AND NOT "$ENV{DEBEMAIL}" MATCHES "<")
        set(dialdeck_default_contact "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
    endif()
endif()
set(DIALDECK_PACKAGE_CONTACT "${dialdeck_default_contact}"
    CACHE STRING "Packager of the RPM: Name <address>")
# rpm's changelog: one entry for the version, of the release's date.
configure_file(${CMAKE_CURRENT_LIST_DIR}/rpm/changelog.in ${PROJECT_BINARY_DIR}/rpm/changelog @ONLY)

set(CPACK_GENERATOR RPM)
set(CPACK_PACKAGE_NAME dialdeck)
set(CPACK_PACKAGE_VENDOR Dialdeck)
set(CPACK_PACKAGE_CONTACT ${DIALDECK_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Work a Motorola P2K phone's keypad from the computer")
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
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_URL ${DIALDECK_HOMEPAGE})
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/rpm/changelog)
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${DIALDECK_PACKAGE_CONTACT}")
# The package owns Dialdeck's files and folders, never the system's own: every folder above
# one of Dialdeck's, up to those that the filesystem, udev, man, bash-completion, fish and the
# desktops' packages own.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION)
foreach(folder
        ${CMAKE_INSTALL_DATADIR}/applications ${CMAKE_INSTALL_DATADIR}/metainfo
        ${CMAKE_INSTALL_DATADIR}/icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor
        ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable
        ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        ${CMAKE_INSTALL_DATADIR}/bash-completion ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        ${CMAKE_INSTALL_DATADIR}/fish ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d
        ${CMAKE_INSTALL_MANDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DATADIR}/doc
        lib lib/udev lib/udev/rules.d)
    list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/${folder})
endforeach()
foreach(size 48 64 128 256)
    list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
         /usr/${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}
         /usr/${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
include(CPack)

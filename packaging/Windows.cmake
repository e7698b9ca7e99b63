# The Windows packages: one folder that runs as it is unpacked (cpack -G ZIP) and an installer
# (cpack -G NSIS, where makensis is found). The folder holds the programs, the Qt and mingw
# runtime DLLs they load, Qt's windows platform and style plugins, the shipped .itm files and a
# README. The programs install themselves into "." (cmake/Windows.cmake sets the BINDIR).

# dialdeck is started from Explorer and the Start menu: a window program, without a console.
# dialdeck-demo keeps its console, where it prints what the virtual phone receives.
if(TARGET dialdeck)
    set_target_properties(dialdeck PROPERTIES WIN32_EXECUTABLE ON)
endif()

set(DIALDECK_COPYRIGHT "Copyright (c) 2026 The Dialdeck developers, MIT License")

# --- Each program's icon, version and manifest, as Explorer, the taskbar and the file's
# properties show them. The .ico is drawn at build time from the one SVG.
include(${CMAKE_CURRENT_LIST_DIR}/Icons.cmake)
find_program(DIALDECK_ICOTOOL icotool)
find_program(DIALDECK_MAGICK NAMES magick)
set(DIALDECK_ICO ${PROJECT_BINARY_DIR}/icons/dialdeck.ico)
set(ico_pngs)
foreach(size 16 32 48 256)
    dialdeck_render_icon(${size} png)
    list(APPEND ico_pngs ${png})
endforeach()
if(DIALDECK_ICOTOOL)
    # The 256 px image is stored as PNG (--raw), as Windows wants it; the small ones as bitmaps.
    list(POP_BACK ico_pngs png256)
    add_custom_command(OUTPUT ${DIALDECK_ICO}
        COMMAND ${DIALDECK_ICOTOOL} -c -o ${DIALDECK_ICO} ${ico_pngs} --raw=${png256}
        DEPENDS ${ico_pngs} ${png256} VERBATIM)
elseif(DIALDECK_MAGICK)  # MSYS2: mingw-w64-x86_64-imagemagick
    add_custom_command(OUTPUT ${DIALDECK_ICO}
        COMMAND ${DIALDECK_MAGICK} ${ico_pngs} ${DIALDECK_ICO}
        DEPENDS ${ico_pngs} VERBATIM)
else()
    message(FATAL_ERROR "icotool (Debian: icoutils) or ImageMagick's magick is needed to make "
                        "dialdeck.ico")
endif()
add_custom_target(dialdeck_ico DEPENDS ${DIALDECK_ICO})

set(DIALDECK_VERSION4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
set(dialdeck_resource_programs
    "dialdeck|Dialdeck"
    "dialdeck-demo|Dialdeck on a virtual phone"
    "dialdeckctl|Dialdeck command line"
    "dialdeck-start|Dialdeck launcher")
set(DIALDECK_RESOURCE_PROGRAMS)
foreach(entry ${dialdeck_resource_programs})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 program)
    list(GET entry 1 description)
    if(NOT TARGET ${program})
        continue()
    endif()
    set(manifest ${PROJECT_BINARY_DIR}/resources/${program}.manifest)
    set(rc ${PROJECT_BINARY_DIR}/resources/${program}.rc)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/program.manifest.in ${manifest} @ONLY)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/program.rc.in ${rc} @ONLY)
    set_source_files_properties(${rc} TARGET_DIRECTORY ${program}
        PROPERTIES OBJECT_DEPENDS "${DIALDECK_ICO};${manifest}")
    target_sources(${program} PRIVATE ${rc})
    add_dependencies(${program} dialdeck_ico)
    list(APPEND DIALDECK_RESOURCE_PROGRAMS "${program}|${description}")
endforeach()

# The test reads them back from the built programs.
if(BUILD_TESTING)
    set(programs)
    foreach(entry ${DIALDECK_RESOURCE_PROGRAMS})
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 program)
        list(GET parts 1 description)
        list(APPEND programs "$<TARGET_FILE:${program}>|${description}")
    endforeach()
    find_program(DIALDECK_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump)
    add_test(NAME packaging.windows_resources
        COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/windows_resources_test.sh
                ${PROJECT_VERSION} ${DIALDECK_OBJDUMP} ${programs})
    set_tests_properties(packaging.windows_resources PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
endif()

# --- The shipped files. The ZIP works where it is unpacked: its itemindex.itm, the default
# assignment, lets dialdeck.exe start in that folder as it is. The installer has none: in
# Program Files a user could not save it, and dialdeck-start.exe gives each user a folder of
# their own. So it is no install rule but a folder that only the ZIP takes in
# (windows/CPackProjectConfig.cmake.in).
install(FILES ${PROJECT_SOURCE_DIR}/data/Items.itm ${PROJECT_SOURCE_DIR}/data/default.itm
              ${PROJECT_SOURCE_DIR}/data/multitap.txt
        DESTINATION .)
set(DIALDECK_ZIP_ONLY ${PROJECT_BINARY_DIR}/zip-only)
configure_file(${PROJECT_SOURCE_DIR}/data/default.itm ${DIALDECK_ZIP_ONLY}/itemindex.itm COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/CPackProjectConfig.cmake.in
               ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)

# The licences: Dialdeck's own, and those of what ships with it (Qt, the mingw runtime, CLI11).
# Qt's version is Debian's source package's (scripts/windows/build-qt.sh names its folder so).
set(DIALDECK_QT_VERSION ${Qt6_VERSION})
set(DIALDECK_QT_SOURCE_VERSION ${Qt6_VERSION})
if(Qt6_DIR MATCHES "/qt-([^/]+)-mingw64/")
    set(DIALDECK_QT_SOURCE_VERSION ${CMAKE_MATCH_1})
endif()
# GCC's runtime: its version as the compiler says it (mingw-w64's GCC says "12" for 12.2, which
# CMake reads as 12.0.0), and where a Debian system took the DLLs from, that package's version.
string(REGEX REPLACE "(\\.0)+$" "" DIALDECK_GCC_VERSION "${CMAKE_CXX_COMPILER_VERSION}")
set(DIALDECK_GCC_SOURCE "GCC's, at https://gcc.gnu.org")
find_program(DIALDECK_DPKG_QUERY dpkg-query)
if(CMAKE_CROSSCOMPILING AND DIALDECK_DPKG_QUERY)
    execute_process(COMMAND ${DIALDECK_DPKG_QUERY} -W "-f=\${Version}"
                            gcc-mingw-w64-x86-64-posix-runtime
                    OUTPUT_VARIABLE version ERROR_QUIET RESULT_VARIABLE status)
    if(status EQUAL 0 AND version)
        set(DIALDECK_GCC_SOURCE "Debian's gcc-mingw-w64 source package, of which they are the package\n"
            "gcc-mingw-w64-x86-64-posix-runtime, version ${version}\n"
            "(https://sources.debian.org/src/gcc-mingw-w64/)")
        string(CONCAT DIALDECK_GCC_SOURCE ${DIALDECK_GCC_SOURCE})
    endif()
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/THIRD-PARTY-NOTICES.txt.in
               ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt ${PROJECT_BINARY_DIR}/LICENSE.txt
        DESTINATION .)
# The GPL and LGPL texts the Qt and GCC runtime notices point to: Debian's copies.
set(DIALDECK_LICENSE_TEXTS /usr/share/common-licenses CACHE PATH
    "A folder with the texts GPL-3 and LGPL-3, shipped with the Windows packages")
foreach(text GPL-3 LGPL-3)
    if(EXISTS ${DIALDECK_LICENSE_TEXTS}/${text})
        # With Windows' line ends, as the other texts (the licences hold no @).
        configure_file(${DIALDECK_LICENSE_TEXTS}/${text} ${PROJECT_BINARY_DIR}/${text}.txt
                       @ONLY NEWLINE_STYLE CRLF)
        install(FILES ${PROJECT_BINARY_DIR}/${text}.txt DESTINATION .)
    else()
        message(WARNING "${DIALDECK_LICENSE_TEXTS}/${text} is missing: the packages will lack it")
    endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/README.txt ${PROJECT_BINARY_DIR}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
install(FILES ${DIALDECK_RUNTIME_DLLS} DESTINATION .)
set(stripped_dlls)
foreach(dll ${DIALDECK_RUNTIME_DLLS})
    get_filename_component(name ${dll} NAME)
    list(APPEND stripped_dlls ${name})
endforeach()
# The Start menu's launcher (host/windows/): starts dialdeck in the user's own folder.
if(TARGET dialdeck-start)
    install(TARGETS dialdeck-start RUNTIME DESTINATION .)
endif()

# Qt's DLLs and plugins, named one by one from Qt's own targets (no deployment tool): the
# platform plugin is what every Qt window needs; the style is the native look where it was built.
if(TARGET Qt6::Widgets)
    install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
            DESTINATION .)
    if(NOT TARGET Qt6::QWindowsIntegrationPlugin)
        message(FATAL_ERROR "Qt has no windows platform plugin (Qt6::QWindowsIntegrationPlugin)")
    endif()
    install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
    list(APPEND stripped_dlls $<TARGET_FILE_NAME:Qt6::Core> $<TARGET_FILE_NAME:Qt6::Gui>
         $<TARGET_FILE_NAME:Qt6::Widgets> platforms/$<TARGET_FILE_NAME:Qt6::QWindowsIntegrationPlugin>)
    if(TARGET Qt6::QWindowsVistaStylePlugin)
        install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
        list(APPEND stripped_dlls styles/$<TARGET_FILE_NAME:Qt6::QWindowsVistaStylePlugin>)
    endif()
    # A Qt of a distribution (MSYS2) loads DLLs of that distribution too (ICU, HarfBuzz, ...),
    # where the Qt cross-built for Dialdeck has them built in: follow the imports of what was
    # installed, and bring every DLL found outside Windows' own folders.
    if(NOT CMAKE_CROSSCOMPILING)
        get_filename_component(compiler_bin ${CMAKE_CXX_COMPILER} DIRECTORY)
        install(CODE "
            set(folder \"\${CMAKE_INSTALL_PREFIX}\")
            file(GLOB binaries \"\${folder}/*.exe\" \"\${folder}/*.dll\" \"\${folder}/platforms/*.dll\"
                 \"\${folder}/styles/*.dll\")
            file(GET_RUNTIME_DEPENDENCIES EXECUTABLES \${binaries}
                 RESOLVED_DEPENDENCIES_VAR found UNRESOLVED_DEPENDENCIES_VAR unresolved
                 DIRECTORIES \"${compiler_bin}\" \"$<TARGET_FILE_DIR:Qt6::Core>\"
                 PRE_EXCLUDE_REGEXES \"^api-ms-\" \"^ext-ms-\"
                 POST_EXCLUDE_REGEXES \"[Ss][Yy][Ss][Tt][Ee][Mm]32\" \"[Ww][Ii][Nn][Dd][Oo][Ww][Ss]/\")
            file(INSTALL \${found} DESTINATION \"\${CMAKE_INSTALL_PREFIX}\")")
    endif()
endif()

# The DLLs come with their symbols (Debian's libstdc++-6.dll with 20 MB of them, Qt's with a
# third of their size): an install that strips (cpack; cmake --install --strip) strips them
# too, as it does the programs.
if(CMAKE_STRIP)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            foreach(name ${stripped_dlls})
                execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${name}\")
            endforeach()
        endif()")
endif()

set(CPACK_PACKAGE_NAME Dialdeck)
set(CPACK_PACKAGE_VENDOR Dialdeck)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "work a Motorola P2K phone's keypad from the computer")
set(CPACK_PACKAGE_FILE_NAME dialdeck-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Dialdeck)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

# --- The installer (NSIS): into Program Files, with a Start menu entry that runs the launcher,
# which gives each user a folder of their own.
find_program(DIALDECK_MAKENSIS makensis)
if(DIALDECK_MAKENSIS AND TARGET dialdeck-start)
    list(APPEND CPACK_GENERATOR NSIS)
    set(CPACK_NSIS_PACKAGE_NAME Dialdeck)
    set(CPACK_NSIS_DISPLAY_NAME Dialdeck)
    # A 64-bit installer for the 64-bit programs: it installs into the 64-bit Program Files
    # and registry, and runs where Windows runs no 32-bit programs (wine without its 32-bit
    # part, for one).
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    set(CPACK_NSIS_MODIFY_PATH OFF)  # CPack's own adds $INSTDIR\bin; the programs are in $INSTDIR
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    set(CPACK_PACKAGE_EXECUTABLES dialdeck-start Dialdeck)
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Dialdeck)
    # The finish page starts nothing: the installer runs elevated, and Dialdeck started from it
    # would run as the administrator, with its folder in the administrator's %APPDATA%. The
    # page tells where to start it instead.
    # Settings > Apps: the size, the folder and the home page. A command window: dialdeckctl
    # on the PATH of every user (left alone when the PATH is longer than the installer reads,
    # so that it is never cut), and in App Paths, for Win+R and "start dialdeckctl".
    set(CPACK_NSIS_URL_INFO_ABOUT ${DIALDECK_HOMEPAGE})
    set(CPACK_NSIS_HELP_LINK ${DIALDECK_HOMEPAGE})
    file(READ ${CMAKE_CURRENT_LIST_DIR}/windows/installer-defines.nsh defines)
    set(CPACK_NSIS_DEFINES "  Target amd64-unicode\n${defines}")
    # The NSIS lines reach the installer as they are written, quotes and $ included.
    set(CPACK_VERBATIM_VARIABLES ON)
    file(READ ${CMAKE_CURRENT_LIST_DIR}/windows/installer-install.nsh CPACK_NSIS_EXTRA_INSTALL_COMMANDS)
    file(READ ${CMAKE_CURRENT_LIST_DIR}/windows/installer-uninstall.nsh
         CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS)
    # The installer's and uninstaller's own icon, the programs' icon in Windows' list of
    # programs, and the licence page.
    set(CPACK_NSIS_MUI_ICON ${DIALDECK_ICO})
    set(CPACK_NSIS_MUI_UNIICON ${DIALDECK_ICO})
    set(CPACK_NSIS_INSTALLED_ICON_NAME dialdeck.exe)
    set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt)
endif()
include(CPack)

# The Windows packages: one folder that runs as it is unpacked (cpack -G ZIP) and an installer
# (cpack -G NSIS, where makensis is found). The folder holds the programs, the Qt and mingw
# runtime DLLs they load, Qt's windows platform and style plugins, the shipped .itm files and a
# README. The programs install themselves into "." (cmake/Windows.cmake sets the BINDIR).

# dialdeck is started from Explorer and the Start menu: a window program, without a console.
# dialdeck-demo keeps its console, where it prints what the virtual phone receives.
if(TARGET dialdeck)
    set_target_properties(dialdeck PROPERTIES WIN32_EXECUTABLE ON)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/data/Items.itm ${PROJECT_SOURCE_DIR}/data/default.itm
              ${PROJECT_SOURCE_DIR}/data/multitap.txt
        DESTINATION .)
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
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    set(CPACK_NSIS_MODIFY_PATH OFF)
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    set(CPACK_NSIS_MUI_FINISHPAGE_RUN dialdeck-start.exe)
    set(CPACK_PACKAGE_EXECUTABLES dialdeck-start Dialdeck)
endif()
include(CPack)

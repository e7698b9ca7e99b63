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
        DESTINATION .)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/README.txt ${PROJECT_BINARY_DIR}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
install(FILES ${DIALDECK_RUNTIME_DLLS} DESTINATION .)

# Qt's DLLs and plugins, named one by one from Qt's own targets (no deployment tool): the
# platform plugin is what every Qt window needs; the style is the native look where it was built.
if(TARGET Qt6::Widgets)
    install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
            DESTINATION .)
    if(NOT TARGET Qt6::QWindowsIntegrationPlugin)
        message(FATAL_ERROR "Qt has no windows platform plugin (Qt6::QWindowsIntegrationPlugin)")
    endif()
    install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
    if(TARGET Qt6::QWindowsVistaStylePlugin)
        install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
    endif()
endif()

# The Start menu's launcher (host/windows/): starts dialdeck in the user's own folder.
if(TARGET dialdeck-start)
    install(TARGETS dialdeck-start RUNTIME DESTINATION .)
endif()

set(CPACK_PACKAGE_NAME Dialdeck)
set(CPACK_PACKAGE_VENDOR Dialdeck)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "work a Motorola P2K phone's keypad from the computer")
set(CPACK_PACKAGE_FILE_NAME dialdeck-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Dialdeck)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

# --- The installer (NSIS): per user, no administrator rights, a Start menu entry
find_program(DIALDECK_MAKENSIS makensis)
if(DIALDECK_MAKENSIS AND TARGET dialdeck-start)
    list(APPEND CPACK_GENERATOR NSIS)
    set(CPACK_NSIS_EXECUTABLE ${DIALDECK_MAKENSIS})
    set(CPACK_NSIS_PACKAGE_NAME Dialdeck)
    set(CPACK_NSIS_DISPLAY_NAME Dialdeck)
    set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\\\Programs")
    set(CPACK_NSIS_DEFINES "RequestExecutionLevel user")
    set(CPACK_NSIS_MODIFY_PATH OFF)
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    set(CPACK_NSIS_MUI_FINISHPAGE_RUN dialdeck-start.exe)
    # The entry starts the launcher; the demo gets one too.
    set(CPACK_PACKAGE_EXECUTABLES dialdeck-start Dialdeck dialdeck-demo "Dialdeck demo")
endif()
include(CPack)

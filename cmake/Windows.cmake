# The Windows build (mingw-w64; cross-built from Linux, its programs run under wine): the mingw
# runtime DLLs and the folders every program finds its DLLs in, for wine and for packaging, and
# GoogleTest and CLI11.
if(NOT WIN32)
    return()
endif()

# The programs install into one folder with their DLLs (packaging/Windows.cmake). Not a cache
# entry: Qt's package includes GNUInstallDirs first, whose cache entry "bin" would win.
set(CMAKE_INSTALL_BINDIR .)

# The mingw runtime: the C++ library and libgcc beside the compiler's libraries (Debian) or the
# compiler itself (MSYS2), winpthread in the sysroot.
get_filename_component(compiler_folder ${CMAKE_CXX_COMPILER} DIRECTORY)
set(DIALDECK_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(found "${found}" ABSOLUTE)
    if(NOT EXISTS "${found}")
        find_file(found_${dll} ${dll} HINTS ${compiler_folder} NO_CMAKE_FIND_ROOT_PATH)
        set(found ${found_${dll}})
    endif()
    if(NOT EXISTS "${found}")
        message(WARNING "The mingw runtime ${dll} was not found: the packages will lack it")
        continue()
    endif()
    list(APPEND DIALDECK_RUNTIME_DLLS ${found})
endforeach()

set(dll_folders)
foreach(dll ${DIALDECK_RUNTIME_DLLS})
    get_filename_component(folder ${dll} DIRECTORY)
    list(APPEND dll_folders ${folder})
endforeach()
if(TARGET Qt6::Core)
    get_target_property(configurations Qt6::Core IMPORTED_CONFIGURATIONS)
    list(GET configurations 0 configuration)
    get_target_property(qtcore Qt6::Core IMPORTED_LOCATION_${configuration})
    get_filename_component(folder ${qtcore} DIRECTORY)
    list(APPEND dll_folders ${folder})
endif()
list(REMOVE_DUPLICATES dll_folders)
string(REPLACE ";" ":" dll_folders "${dll_folders}")

if(CMAKE_CROSSCOMPILING)
    # Every program run by the build or by ctest goes through wine with those folders, and each
    # test program is one test (cmake/windows/GoogleTest.cmake).
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${PROJECT_SOURCE_DIR}/scripts/windows/wine-run.sh --dlls ${dll_folders})
    list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/windows)
endif()

# GoogleTest: the installed one (MSYS2), or built from Debian's source with this tool chain.
if(BUILD_TESTING AND NOT TARGET GTest::gtest)
    find_package(GTest QUIET)
    if(NOT GTest_FOUND)
        set(DIALDECK_GOOGLETEST_SOURCE /usr/src/googletest/googletest
            CACHE PATH "GoogleTest's source, built for Windows with the project")
        set(BUILD_GMOCK OFF)
        set(INSTALL_GTEST OFF)
        add_subdirectory(${DIALDECK_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest
                         EXCLUDE_FROM_ALL)
        foreach(lib gtest gtest_main)
            target_compile_options(${lib} PRIVATE -Wno-error)
        endforeach()
    endif()
endif()

# CLI11 (header-only): the installed one (MSYS2), or the build machine's headers, copied apart
# so that the rest of the build machine's include folder stays out of the Windows build.
if(NOT TARGET CLI11::CLI11)
    find_package(CLI11 CONFIG QUIET)
    if(NOT CLI11_FOUND AND CMAKE_CROSSCOMPILING)
        find_path(DIALDECK_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/local/include /usr/include
                  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
        if(DIALDECK_CLI11_INCLUDE)
            file(COPY ${DIALDECK_CLI11_INCLUDE}/CLI DESTINATION ${PROJECT_BINARY_DIR}/cli11)
            add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
            target_include_directories(CLI11::CLI11 INTERFACE ${PROJECT_BINARY_DIR}/cli11)
        endif()
    endif()
endif()

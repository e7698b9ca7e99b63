# CMake's GoogleTest module with one change for builds whose programs run under an emulator
# (wine): each test program is one test. Listing the tests at build time and starting a program
# per test would cost a wine start-up each, and a slow start-up fails the listing's time limit.
include(${CMAKE_ROOT}/Modules/GoogleTest.cmake)

if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    function(gtest_discover_tests target)
        cmake_parse_arguments(arg "NO_PRETTY_TYPES;NO_PRETTY_VALUES"
            "TEST_PREFIX;TEST_SUFFIX;WORKING_DIRECTORY;TEST_LIST;DISCOVERY_TIMEOUT;XML_OUTPUT_DIR;DISCOVERY_MODE"
            "EXTRA_ARGS;PROPERTIES" ${ARGN})
        set(directory ${CMAKE_CURRENT_BINARY_DIR})
        if(arg_WORKING_DIRECTORY)
            set(directory ${arg_WORKING_DIRECTORY})
        endif()
        add_test(NAME ${target} COMMAND ${target} ${arg_EXTRA_ARGS} WORKING_DIRECTORY ${directory})
        if(arg_PROPERTIES)
            set_tests_properties(${target} PROPERTIES ${arg_PROPERTIES})
        endif()
    endfunction()
endif()

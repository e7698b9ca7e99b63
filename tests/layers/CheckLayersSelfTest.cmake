cmake_minimum_required(VERSION 3.25)

# Runs CheckLayers.cmake on the small tree in fixture/, in which each file crosses one line or
# none, and wants exactly the lines of fixture/expected.txt back. stray/obj+1 stands for a build
# tree inside the source tree, as a packager's build has it: its files are never reported.
#   cmake -P CheckLayersSelfTest.cmake

set(here "${CMAKE_CURRENT_LIST_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DROOT=${here}/fixture"
                        "-DBINARY_DIR=${here}/fixture/stray/obj+1" -P "${here}/CheckLayers.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
    message(FATAL_ERROR "the check passed a tree with forbidden includes")
endif()
string(REGEX MATCHALL "[^\n]+: [^\n]+" reported "${err}")
list(FILTER reported EXCLUDE REGEX "^CMake Error|include\\(s\\) cross")
file(STRINGS "${here}/fixture/expected.txt" expected)
list(SORT reported)
list(SORT expected)
if(NOT reported STREQUAL expected)
    string(REPLACE ";" "\n  " reported "${reported}")
    string(REPLACE ";" "\n  " expected "${expected}")
    message(FATAL_ERROR "reported:\n  ${reported}\nexpected:\n  ${expected}")
endif()

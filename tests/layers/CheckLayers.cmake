cmake_minimum_required(VERSION 3.25)

# Checks every #include of the product code against the layer rules below:
#   cmake -DROOT=<source tree> [-DBINARY_DIR=<build tree>] -P CheckLayers.cmake
# A build tree inside the source tree holds no product code: BINARY_DIR wherever it is, and
# any top folder build* or obj-* (where dpkg-buildpackage builds).
# Prints one line per include that crosses a forbidden line and fails if there is any.

# A folder, the project folders its files may include from (besides their own), and the system
# headers they may include: std (the C++ standard library), qt (std and Qt), cli (std and
# CLI11) or any.
set(layer_rules
    "utf8         | -                                                                 | std"
    "phonekeys    | -                                                                 | std"
    "usb          | -                                                                 | std"
    "multitap     | phonekeys usb utf8                                                | std"
    "link         | usb utf8                                                          | std"
    "keymap       | phonekeys utf8                                                    | std"
    "p2k          | link usb phonekeys utf8                                           | std"
    "at           | link usb utf8                                                     | std"
    "session      | phonekeys usb multitap link p2k at utf8                           | std"
    "host         | usb keymap utf8                                                   | std"
    "host/sim     | usb phonekeys multitap utf8                                       | std"
    "host/linux   | host usb keymap utf8                                              | any"
    "host/windows | host usb keymap utf8                                              | any"
    "ctl          | phonekeys usb multitap link p2k at session host host/sim host/linux host/windows utf8 | cli"
    "app          | phonekeys usb multitap link keymap p2k at session host host/sim host/linux host/windows ctl utf8 | qt"
)
# Folders that hold no product code.
set(outside tests bench fuzz packaging scripts docs data cmake build debian .git .ci)

set(std_headers
    algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
    chrono cinttypes climits clocale cmath compare complex concepts condition_variable
    coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
    cwctype deque exception execution filesystem format forward_list fstream functional future
    initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
    memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio
    regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
    stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
    type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
    version)

if(NOT ROOT)
    message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P CheckLayers.cmake")
endif()

set(layers "")
foreach(rule IN LISTS layer_rules)
    string(REPLACE "|" ";" fields "${rule}")
    list(GET fields 0 layer)
    list(GET fields 1 may)
    list(GET fields 2 system)
    string(STRIP "${layer}" layer)
    string(STRIP "${may}" may)
    string(STRIP "${system}" system)
    string(REPLACE " " ";" may "${may}")
    list(REMOVE_ITEM may "-" "")
    list(APPEND layers "${layer}")
    set("may_${layer}" ${may} "${layer}")
    set("system_${layer}" "${system}")
endforeach()

# The layer of a path relative to ROOT: the longest folder of the table it lies in, or "".
function(layer_of path out)
    set(found "")
    foreach(layer IN LISTS layers)
        string(LENGTH "${layer}" length)
        string(LENGTH "${found}" found_length)
        if(path MATCHES "^${layer}/" AND length GREATER found_length)
            set(found "${layer}")
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(sources "")
file(GLOB tops RELATIVE "${ROOT}" "${ROOT}/*")
foreach(top IN LISTS tops)
    if(IS_DIRECTORY "${ROOT}/${top}" AND NOT top IN_LIST outside AND NOT top MATCHES "^(build|obj-)")
        file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${top}/*.h" "${ROOT}/${top}/*.hpp"
             "${ROOT}/${top}/*.cpp" "${ROOT}/${top}/*.cc" "${ROOT}/${top}/*.cxx")
        list(APPEND sources ${found})
    endif()
endforeach()
if(BINARY_DIR)
    file(RELATIVE_PATH binary "${ROOT}" "${BINARY_DIR}")
    if(NOT binary MATCHES "^\\.\\./" AND NOT binary STREQUAL "")
        string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" binary "${binary}")
        list(FILTER sources EXCLUDE REGEX "^${binary}/")
    endif()
endif()

set(violations "")
foreach(source IN LISTS sources)
    layer_of("${source}" layer)
    if(NOT layer)
        list(APPEND violations "${source}: its folder has no layer in tests/layers/CheckLayers.cmake")
        continue()
    endif()
    get_filename_component(folder "${source}" DIRECTORY)
    file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
        string(REGEX MATCH "[<\"][^>\"]+[>\"]" target "${line}")
        string(SUBSTRING "${target}" 0 1 opening)
        string(LENGTH "${target}" length)
        math(EXPR length "${length} - 2")
        string(SUBSTRING "${target}" 1 ${length} name)
        # A project file: quoted names are found beside the file or from ROOT; a name in angle
        # brackets counts as one too when the tree has it.
        set(path "")
        if(opening STREQUAL "\"" AND EXISTS "${ROOT}/${folder}/${name}")
            set(path "${folder}/${name}")
        elseif(EXISTS "${ROOT}/${name}" AND NOT IS_DIRECTORY "${ROOT}/${name}")
            set(path "${name}")
        endif()
        if(path)
            layer_of("${path}" target_layer)
            if(NOT target_layer)
                string(REGEX MATCH "^[^/]*" target_layer "${path}")
            endif()
            if(NOT target_layer IN_LIST "may_${layer}")
                list(APPEND violations "${source}: ${target}: ${layer}/ may not include ${target_layer}/")
            endif()
        elseif(opening STREQUAL "\"")
            list(APPEND violations "${source}: ${target}: no such file in the tree")
        else()
            set(system "${system_${layer}}")
            if(system STREQUAL "any" OR name IN_LIST std_headers)
                continue()
            endif()
            if(system STREQUAL "qt" AND name MATCHES "^Q")
                continue()
            endif()
            if(system STREQUAL "cli" AND name MATCHES "^CLI/")
                continue()
            endif()
            set(allowed "the C++ standard library")
            if(system STREQUAL "qt")
                set(allowed "Qt and the C++ standard library")
            elseif(system STREQUAL "cli")
                set(allowed "CLI11 and the C++ standard library")
            endif()
            list(APPEND violations "${source}: ${target}: ${layer}/ may include only ${allowed}")
        endif()
    endforeach()
endforeach()

if(violations)
    list(LENGTH violations count)
    foreach(violation IN LISTS violations)
        message("${violation}")
    endforeach()
    message(FATAL_ERROR "${count} include(s) cross a layer line")
endif()

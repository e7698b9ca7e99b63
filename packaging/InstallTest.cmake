# Installs the build into a scratch root (DESTDIR=ROOT, --prefix PREFIX) and checks that every
# file is in place (FILES: relative ones under the prefix, absolute ones under the root) and
# nothing that only Debian's package carries: the programs run from there, the shipped files
# are the sources' own, and the desktop entry names a program and an icon that were installed.
foreach(var BUILD_DIR ROOT PREFIX SOURCE_DIR BINDIR DATADIR FILES)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "InstallTest.cmake needs -D${var}=...")
    endif()
endforeach()

file(REMOVE_RECURSE ${ROOT})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${ROOT}
                        ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
set(root ${ROOT})
set(PREFIX ${ROOT}${PREFIX})
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${error}")
endif()

set(failures "")
foreach(file ${FILES})
    if(IS_ABSOLUTE ${file})
        if(NOT EXISTS ${root}${file})
            string(APPEND failures "missing: ${file}\n")
        endif()
    elseif(NOT EXISTS ${PREFIX}/${file})
        string(APPEND failures "missing: ${file}\n")
    elseif(file MATCHES "^${BINDIR}/")
        execute_process(COMMAND test -x ${PREFIX}/${file} RESULT_VARIABLE notExecutable)
        if(notExecutable)
            string(APPEND failures "not executable: ${file}\n")
        endif()
    endif()
endforeach()

# Debian's changelog, copyright and lintian overrides belong to its package (debian/) alone.
file(GLOB_RECURSE debian_only ${root}/*/changelog.gz ${root}/*/copyright ${root}/*/lintian/*)
foreach(file ${debian_only})
    string(APPEND failures "only Debian's package carries ${file}\n")
endforeach()

foreach(name Items.itm default.itm multitap.txt)
    file(GLOB_RECURSE installed ${PREFIX}/*/${name})
    if(installed)
        file(SHA256 ${installed} got)
        file(SHA256 ${SOURCE_DIR}/data/${name} want)
        if(NOT got STREQUAL want)
            string(APPEND failures "${installed} differs from data/${name}\n")
        endif()
    endif()
endforeach()

file(GLOB desktop ${PREFIX}/${DATADIR}/applications/*.desktop)
if(desktop)
    file(STRINGS ${desktop} execLine REGEX "^Exec=")
    file(STRINGS ${desktop} iconLine REGEX "^Icon=")
    string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" program "${execLine}")
    string(REGEX REPLACE "^Icon=" "" icon "${iconLine}")
    if(NOT EXISTS ${PREFIX}/${BINDIR}/${program})
        string(APPEND failures "the desktop entry starts '${program}', which is not installed\n")
    endif()
    file(GLOB_RECURSE icons ${PREFIX}/${DATADIR}/icons/hicolor/${icon}.*)
    if(NOT icons)
        string(APPEND failures "the desktop entry's icon '${icon}' is not installed\n")
    endif()
endif()

# Benchmark hooks stay out of what users run.
foreach(program dialdeck dialdeck-demo)
    if(EXISTS ${PREFIX}/${BINDIR}/${program})
        file(STRINGS ${PREFIX}/${BINDIR}/${program} hook REGEX "DIALDECK_EXIT_WHEN_SHOWN")
        if(hook)
            string(APPEND failures "${program} carries the start-up benchmark's exit hook\n")
        endif()
    endif()
endforeach()

execute_process(COMMAND ${PREFIX}/${BINDIR}/dialdeckctl --help RESULT_VARIABLE status
                OUTPUT_VARIABLE help ERROR_VARIABLE error)
if(NOT status EQUAL 0 OR NOT help MATCHES "Usage: dialdeckctl")
    string(APPEND failures "the installed dialdeckctl --help failed (${status}): ${error}\n")
endif()

if(failures)
    message(FATAL_ERROR "install into ${PREFIX}:\n${failures}")
endif()
file(REMOVE_RECURSE ${root})

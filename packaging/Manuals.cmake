# The manual pages (section 1), made at build time and installed gzipped as Debian wants them:
# dialdeckctl's from its own --help (help2man, with man/dialdeckctl.h2m for the sections --help
# has not), so that the page follows the program; the others from their scdoc sources in man/.
find_program(DIALDECK_SCDOC scdoc)
find_program(DIALDECK_HELP2MAN help2man)
find_program(DIALDECK_GZIP gzip)
foreach(tool SCDOC HELP2MAN GZIP)
    if(NOT DIALDECK_${tool})
        string(TOLOWER ${tool} name)
        message(FATAL_ERROR "${name} is needed to make the manual pages (scripts/install-deps.sh)")
    endif()
endforeach()

set(man_dir ${PROJECT_BINARY_DIR}/man)
set(man_pages)
set(man_programs)
if(TARGET dialdeck)
    list(APPEND man_programs dialdeck dialdeck-demo dialdeck-start)
endif()
foreach(program ${man_programs})
    set(source ${CMAKE_CURRENT_LIST_DIR}/man/${program}.1.scd)
    add_custom_command(OUTPUT ${man_dir}/${program}.1.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
        COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${DIALDECK_RELEASE_EPOCH}
                ${DIALDECK_SCDOC} < ${source} > ${man_dir}/${program}.1
        COMMAND ${DIALDECK_GZIP} -9nf ${man_dir}/${program}.1
        DEPENDS ${source} ${CMAKE_CURRENT_LIST_FILE} VERBATIM)
    list(APPEND man_pages ${man_dir}/${program}.1.gz)
endforeach()

# help2man runs the program, through man/dialdeckctl-help.sh, which adds each command's own
# usage and options to the program's --help.
if(TARGET dialdeckctl)
    set(include ${CMAKE_CURRENT_LIST_DIR}/man/dialdeckctl.h2m)
    set(help ${CMAKE_CURRENT_LIST_DIR}/man/dialdeckctl-help.sh)
    add_custom_command(OUTPUT ${man_dir}/dialdeckctl.1.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0
                SOURCE_DATE_EPOCH=${DIALDECK_RELEASE_EPOCH} ${DIALDECK_HELP2MAN} --no-info --section=1 --include=${include}
                "--name=work a Motorola P2K phone from the command line"
                --output=${man_dir}/dialdeckctl.1 "sh ${help} $<TARGET_FILE:dialdeckctl>"
        COMMAND ${DIALDECK_GZIP} -9nf ${man_dir}/dialdeckctl.1
        DEPENDS dialdeckctl ${include} ${help} VERBATIM)
    list(APPEND man_pages ${man_dir}/dialdeckctl.1.gz)
endif()

add_custom_target(dialdeck_manuals ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The icon at the sizes the desktops want, drawn at build time from the one SVG
# (rsvg-convert, from librsvg2-bin): hicolor PNGs on Linux, an .ico on Windows.
#   dialdeck_render_icon(SIZE OUTPUT_VARIABLE): a rule making icons/SIZE/dialdeck.png
find_program(DIALDECK_RSVG_CONVERT rsvg-convert)
if(NOT DIALDECK_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert (Debian: librsvg2-bin) is needed to draw the icons")
endif()
set(DIALDECK_ICON_SVG ${CMAKE_CURRENT_LIST_DIR}/dialdeck.svg)

function(dialdeck_render_icon size out_var)
    set(png ${PROJECT_BINARY_DIR}/icons/${size}/dialdeck.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}
        COMMAND ${DIALDECK_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${DIALDECK_ICON_SVG}
        DEPENDS ${DIALDECK_ICON_SVG} VERBATIM)
    set(${out_var} ${png} PARENT_SCOPE)
endfunction()

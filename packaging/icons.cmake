# The program's icon drawn as SVG, rendered to PNG at the sizes of the hicolor icon theme;
# the window embeds the PNGs too, so it needs no SVG plugin at run time.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(TESSARO_ICON_SVG ${CMAKE_CURRENT_LIST_DIR}/icons/tessaro.svg)
set(TESSARO_ICON_SIZES 16 24 32 48 64 128 256)
set(TESSARO_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(TESSARO_ICON_PNGS)
foreach(size ${TESSARO_ICON_SIZES})
  set(png ${TESSARO_ICON_DIR}/${size}/tessaro.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TESSARO_ICON_DIR}/${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${TESSARO_ICON_SVG}
    DEPENDS ${TESSARO_ICON_SVG}
    VERBATIM)
  list(APPEND TESSARO_ICON_PNGS ${png})
endforeach()
add_custom_target(tessaro_icons DEPENDS ${TESSARO_ICON_PNGS})

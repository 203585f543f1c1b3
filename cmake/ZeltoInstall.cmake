# The program's own files in the build tree and installed (see platform/program_files.h), the
# desktop integration, the man pages and the Debian package.
#
#   PREFIX/bin/zelto, zelto-render
#   PREFIX/lib/zelto/libmuscroll.so          loaded only from there, found from the executable
#   PREFIX/share/zelto/zelto.html, seed/     the help text, the images of a first start
#   PREFIX/share/zelto/examples/             description files to start from
#   PREFIX/share/doc/zelto/                  README, copyright, changelog
#   PREFIX/share/applications, metainfo, mime/packages, icons/hicolor, man/man1,
#   bash-completion/completions
#
# The build tree holds share/zelto at the same place relative to app/ and tools/, so both
# programs run from the build tree as they do installed.

set(ZELTO_ID org.zelto.Zelto)
set(ZELTO_DATA_DIR ${PROJECT_BINARY_DIR}/share/zelto)
set(ZELTO_DESKTOP_DIR ${PROJECT_BINARY_DIR}/desktop)
set(ZELTO_SEED_DIR ${ZELTO_DATA_DIR}/seed)
set(src ${PROJECT_SOURCE_DIR}/desktop)

# The help text and the seed images: what the window needs to start.
add_custom_command(
    OUTPUT ${ZELTO_DATA_DIR}/zelto.html
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/resources/zelto.html
            ${ZELTO_DATA_DIR}/zelto.html
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/zelto.html
    VERBATIM)
add_custom_command(
    OUTPUT ${ZELTO_SEED_DIR}/MAIN.ZIM ${ZELTO_SEED_DIR}/MAIN.CLR ${ZELTO_SEED_DIR}/DEFAULT.CLR
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZELTO_SEED_DIR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELTO_SEED_DIR}
    COMMAND zelto-render --quiet --threads 1 --image-dir ${ZELTO_SEED_DIR}
            ${PROJECT_SOURCE_DIR}/resources/MAIN.DSC
    COMMAND ${CMAKE_COMMAND} -E copy ${ZELTO_SEED_DIR}/MAIN.CLR ${ZELTO_SEED_DIR}/DEFAULT.CLR
    DEPENDS zelto-render ${PROJECT_SOURCE_DIR}/resources/MAIN.DSC
    COMMENT "Computing the seed images"
    VERBATIM)
add_custom_target(zelto_data ALL DEPENDS ${ZELTO_DATA_DIR}/zelto.html ${ZELTO_SEED_DIR}/MAIN.ZIM)
add_dependencies(zelto zelto_data)

# Desktop files: the icon's PNG sizes drawn from the project's SVG, the version put in, the man
# pages compressed as Debian keeps them.
find_program(ZELTO_RSVG rsvg-convert)
find_program(ZELTO_GZIP gzip)
if(NOT ZELTO_RSVG OR NOT ZELTO_GZIP)
    message(FATAL_ERROR "rsvg-convert (librsvg2-bin) and gzip are needed: run scripts/install-deps.sh")
endif()
set(ZELTO_ICON_SIZES 16 22 24 32 48 64 128 256)
set(desktop_outputs)
foreach(size IN LISTS ZELTO_ICON_SIZES)
    set(png ${ZELTO_DESKTOP_DIR}/icons/${size}x${size}/${ZELTO_ID}.png)
    add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELTO_DESKTOP_DIR}/icons/${size}x${size}
        COMMAND ${ZELTO_RSVG} -w ${size} -h ${size} -o ${png} ${src}/zelto.svg
        DEPENDS ${src}/zelto.svg
        VERBATIM)
    list(APPEND desktop_outputs ${png})
endforeach()

configure_file(${src}/${ZELTO_ID}.metainfo.xml ${ZELTO_DESKTOP_DIR}/${ZELTO_ID}.metainfo.xml @ONLY)
# The man pages and the changelog: the version put in, then compressed.
foreach(doc zelto.1 zelto-render.1 changelog)
    configure_file(${src}/${doc} ${ZELTO_DESKTOP_DIR}/${doc} @ONLY)
    add_custom_command(
        OUTPUT ${ZELTO_DESKTOP_DIR}/${doc}.gz
        COMMAND ${ZELTO_GZIP} -9nkf ${ZELTO_DESKTOP_DIR}/${doc}
        DEPENDS ${ZELTO_DESKTOP_DIR}/${doc}
        VERBATIM)
    list(APPEND desktop_outputs ${ZELTO_DESKTOP_DIR}/${doc}.gz)
endforeach()
add_custom_target(zelto_desktop ALL DEPENDS ${desktop_outputs})

# Install rules.
install(TARGETS zelto zelto-render RUNTIME DESTINATION bin)
install(TARGETS muscroll LIBRARY DESTINATION lib/zelto)
install(FILES ${ZELTO_DATA_DIR}/zelto.html DESTINATION share/zelto)
install(DIRECTORY ${ZELTO_SEED_DIR} DESTINATION share/zelto)
# Description files to start from (the README's description format and zoom examples).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/examples/ DESTINATION share/zelto/examples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${src}/copyright ${ZELTO_DESKTOP_DIR}/changelog.gz
        DESTINATION share/doc/zelto)
install(FILES ${src}/${ZELTO_ID}.desktop DESTINATION share/applications)
install(FILES ${ZELTO_DESKTOP_DIR}/${ZELTO_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${src}/${ZELTO_ID}.mime.xml DESTINATION share/mime/packages RENAME ${ZELTO_ID}.xml)
install(FILES ${src}/zelto.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${ZELTO_ID}.svg)
foreach(size IN LISTS ZELTO_ICON_SIZES)
    install(FILES ${ZELTO_DESKTOP_DIR}/icons/${size}x${size}/${ZELTO_ID}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${ZELTO_DESKTOP_DIR}/zelto.1.gz ${ZELTO_DESKTOP_DIR}/zelto-render.1.gz
        DESTINATION share/man/man1)
install(FILES ${src}/zelto-render.bash DESTINATION share/bash-completion/completions
        RENAME zelto-render)

# The Debian package: `cpack -G DEB` in a release build (scripts/package-test.sh).
set(CPACK_PACKAGE_NAME zelto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zelto developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive explorer of the Mandelbrot set")
set(CPACK_PACKAGE_CONTACT "The Zelto developers <zelto@users.noreply.github.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary first and indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zelto computes escape-time images of the Mandelbrot set in 80-bit extended
precision in the background while its window stays usable. Images keep
iteration counts, so that colour tables of ranges and bands recolour and
palette-animate them without computing again. Description files recreate
images, also headless with zelto-render, and pictures export as BMP and PNG.")
# Libraries from the binaries; the fonts the screen text and the dialogs are measured with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-inter")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# Install layout and the Debian package.
#
#   cmake --install build --prefix /usr/local
#   cpack --config build/CPackConfig.cmake -G DEB     (scripts/package.sh)
#
# bin/vantrel, bin/vantrel-cli; share/vantrel/ holds the language files and
# log4cplus.cfg, where findDataFile looks from bin/; a desktop entry, its
# hicolor icon, AppStream metainfo and the vantrel-cli man page go where a
# desktop and man find them.
include(GNUInstallDirs)

set(VANTREL_APP_ID org.vantrel.Vantrel)
set(VANTREL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/vantrel)
set(PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS vantrel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET vantrel)
    install(TARGETS vantrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Language DESTINATION ${VANTREL_DATA_DIR}
        FILES_MATCHING PATTERN "*.xml")
install(FILES ${CMAKE_SOURCE_DIR}/log4cplus.cfg DESTINATION ${VANTREL_DATA_DIR})

# Desktop integration: entry, icon, metainfo.
install(FILES ${PACKAGING_DIR}/${VANTREL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PACKAGING_DIR}/${VANTREL_APP_ID}.metainfo.xml
               ${PACKAGING_OUT}/${VANTREL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PACKAGING_OUT}/${VANTREL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PACKAGING_DIR}/${VANTREL_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The PNG sizes are rendered from the one SVG, so the two never drift apart.
# Without rsvg-convert only the SVG is installed, which every current
# desktop can show.
set(VANTREL_ICON_SIZES 16 22 24 32 48 64 128 256)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
    set(icon_outputs)
    foreach(size IN LISTS VANTREL_ICON_SIZES)
        set(png ${PACKAGING_OUT}/icons/${size}x${size}/${VANTREL_APP_ID}.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGING_OUT}/icons/${size}x${size}
            COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PACKAGING_DIR}/${VANTREL_APP_ID}.svg
            DEPENDS ${PACKAGING_DIR}/${VANTREL_APP_ID}.svg
            VERBATIM)
        list(APPEND icon_outputs ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(vantrel_icons ALL DEPENDS ${icon_outputs})
    set(VANTREL_PNG_ICONS ON)
else()
    message(WARNING "rsvg-convert not found: only the SVG icon is installed (apt-get install librsvg2-bin)")
    set(VANTREL_PNG_ICONS OFF)
endif()

# The man page, compressed as Debian keeps man pages (-n: no name or time in
# the header, so the same page gives the same bytes).
configure_file(${PACKAGING_DIR}/vantrel-cli.1 ${PACKAGING_OUT}/vantrel-cli.1 @ONLY)
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
    execute_process(COMMAND ${GZIP_PROGRAM} -9nc ${PACKAGING_OUT}/vantrel-cli.1
                    OUTPUT_FILE ${PACKAGING_OUT}/vantrel-cli.1.gz)
    install(FILES ${PACKAGING_OUT}/vantrel-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    install(FILES ${PACKAGING_OUT}/vantrel-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES ${PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantrel)

# ---- Debian package ---------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "Vantrel")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and editor for HMI data-record files")
set(CPACK_PACKAGE_DESCRIPTION
    "Vantrel opens the data-record files that industrial operator panels write -\n"
    "SQLite databases of sampled process values, alarm records or an operator\n"
    "action log - and pages through, edits, extracts, merges and exports them\n"
    "as CSV or Excel workbooks. vantrel-cli does the same work for scripts.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vantrel developers <dev@vantrel.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime packages come from the libraries the two programs link
# (dpkg-shlibdeps), not from a list kept by hand that would go stale.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not linked, so not found that way: the Chinese user interface needs a CJK
# font, and Qt's own dialogs read their translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

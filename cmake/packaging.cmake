# What `cmake --install` puts where, and the Debian package CPack makes of it.
include(GNUInstallDirs)

set(ZERTANKI_ID ru.zertanki.Zertanki)

# Games live in games/ beside bin/, where Debian's PATH finds them.
set(ZERTANKI_INSTALL_GAMESDIR games CACHE STRING "Where the game's executable is installed, under the prefix")
install(TARGETS zertanki RUNTIME DESTINATION ${ZERTANKI_INSTALL_GAMESDIR})
install(FILES data/${ZERTANKI_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/${ZERTANKI_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/icons/zertanki.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${ZERTANKI_ID}.svg)
foreach(side 16 22 24 32 48 64 128 256)
  install(FILES data/icons/zertanki-${side}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps RENAME ${ZERTANKI_ID}.png)
endforeach()

# Manual pages and the Debian changelog go compressed, without time stamps, as Debian wants them.
find_program(GZIP gzip REQUIRED)
set(_compressed)
foreach(source man/zertanki.6 man/ru/zertanki.6 packaging/changelog)
  string(REPLACE "/" "_" _name ${source})
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/compressed/${_name}.gz)
  add_custom_command(OUTPUT ${_out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/compressed
                     COMMAND ${GZIP} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/${source} > ${_out}
                     DEPENDS ${source} VERBATIM)
  list(APPEND _compressed ${_out})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${_compressed})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/compressed/man_zertanki.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 RENAME zertanki.6.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/compressed/man_ru_zertanki.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man6 RENAME zertanki.6.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/compressed/packaging_changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME changelog.Debian.gz)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zertanki)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zertanki developers")
set(CPACK_PACKAGE_CONTACT "Zertanki developers <zertanki@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sliding-tile puzzle")
set(CPACK_PACKAGE_DESCRIPTION "A sliding-tile puzzle on boards from 3x3 to 10x10 cells.
Tiles show their numbers or the pieces of a bitmap picture; a clock and a
move count run while the player plays, and the ten best results are kept in
a table. The game can be played from the keyboard and read by a screen
reader.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its Wayland platform plugin at run time, so no library the game links names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-wayland)
# Qt's own Russian texts for the file dialog and the standard buttons.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_STRIP_FILES ON)
include(CPack)

# Installing both programs, with the desktop entry and the icons, and the
# Debian package that CPack builds from the same rules (cpack -G DEB).
include(GNUInstallDirs)

if(TARGET sarvello-cli)
  install(TARGETS sarvello-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT sarvello)
endif()
if(TARGET sarvello)
  install(TARGETS sarvello RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT sarvello)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/sarvello.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT sarvello)
  foreach(size 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/sarvello-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME sarvello.png COMPONENT sarvello)
  endforeach()
endif()

set(CPACK_PACKAGE_NAME sarvello)
set(CPACK_PACKAGE_VENDOR "Sarvello")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Converts a VIMO railway timetable database into the Comvex communication")
set(CPACK_PACKAGE_DESCRIPTION
  "Sarvello reads a VIMO timetable held in a JET database (.mdb) and writes the eight text\
 files of the Comvex communication for the regional transport observatory. It comes as a\
 desktop program (sarvello) and a batch program for scripts (sarvello-cli).")
set(CPACK_PACKAGE_CONTACT "Sarvello maintainers <maintainers@sarvello.invalid>")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found by no library scan: Qt loads the plugin that draws on the screen, and
# the Italian texts of its own dialogs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
include(CPack)

# Installing both programs, with the desktop entry and the icons, and the
# Debian package that CPack builds from the same rules (cpack -G DEB).
include(GNUInstallDirs)

# The manual pages, made from the declarations behind --help, and the
# changelog, compressed as Debian keeps them (no name or time in the header).
set(SARVELLO_METAINFO_ID invalid.sarvello.Sarvello)
set(doc_dir ${PROJECT_BINARY_DIR}/packaging)
set(man_pages ${doc_dir}/sarvello-cli.1.gz)
if(TARGET sarvello)
  list(APPEND man_pages ${doc_dir}/sarvello.1.gz)
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${doc_dir}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/sarvello.metainfo.xml.in
  ${doc_dir}/${SARVELLO_METAINFO_ID}.metainfo.xml @ONLY)
find_program(GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${doc_dir}/sarvello-cli.1.gz ${doc_dir}/sarvello.1.gz
  COMMAND sarvello-manpages ${doc_dir} ${PROJECT_VERSION}
  COMMAND ${GZIP} -9nf ${doc_dir}/sarvello-cli.1 ${doc_dir}/sarvello.1
  DEPENDS sarvello-manpages
  COMMENT "Writing the manual pages")
add_custom_command(
  OUTPUT ${doc_dir}/changelog.gz
  COMMAND ${GZIP} -9nc ${doc_dir}/changelog > ${doc_dir}/changelog.gz
  DEPENDS ${doc_dir}/changelog)
add_custom_target(package-documents ALL DEPENDS ${man_pages} ${doc_dir}/changelog.gz)

install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT sarvello)
install(FILES ${doc_dir}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sarvello COMPONENT sarvello)

if(TARGET sarvello-cli)
  install(TARGETS sarvello-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT sarvello)
endif()
if(TARGET sarvello)
  install(TARGETS sarvello RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT sarvello)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/sarvello.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT sarvello)
  install(FILES ${doc_dir}/${SARVELLO_METAINFO_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT sarvello)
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
# One line of at most 80 characters each, as the package's description shows them.
set(CPACK_PACKAGE_DESCRIPTION
  "Sarvello reads a VIMO timetable held in a JET database (.mdb) and writes the
text files of the Comvex communication for the regional transport observatory.
It comes as a desktop program (sarvello) and a batch program for scripts
(sarvello-cli).")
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

# Installs the build into a scratch root and builds the Debian package, then
# checks that both hold the two programs, the desktop entry, the icons, the
# manual pages, the AppStream metadata, the copyright file and the changelog;
# that the manual page of sarvello-cli names every option its help names; and,
# where lintian and appstreamcli are installed, that they find nothing to say.
# cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -DCPACK=<cpack> -P PackagingCheck.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(expected
  usr/bin/sarvello
  usr/bin/sarvello-cli
  usr/share/applications/sarvello.desktop
  usr/share/icons/hicolor/32x32/apps/sarvello.png
  usr/share/icons/hicolor/256x256/apps/sarvello.png
  usr/share/man/man1/sarvello.1.gz
  usr/share/man/man1/sarvello-cli.1.gz
  usr/share/metainfo/invalid.sarvello.Sarvello.metainfo.xml
  usr/share/doc/sarvello/copyright
  usr/share/doc/sarvello/changelog.gz)

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${WORK_DIR}/root
          ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(path ${expected})
  if(NOT EXISTS ${WORK_DIR}/root/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ ${WORK_DIR}/root/usr/share/applications/sarvello.desktop entry)
foreach(line "Type=Application" "Exec=sarvello" "Icon=sarvello" "Terminal=false")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()

# The page and the help come from the same declarations: every option the
# help names, the page names too.
execute_process(COMMAND ${WORK_DIR}/root/usr/bin/sarvello-cli --help OUTPUT_VARIABLE help)
execute_process(COMMAND gzip -dc ${WORK_DIR}/root/usr/share/man/man1/sarvello-cli.1.gz
  OUTPUT_VARIABLE page RESULT_VARIABLE status)
string(REPLACE "\\-" "-" page "${page}")
string(REGEX MATCHALL "--[a-z-]+" options "${help}")
list(REMOVE_DUPLICATES options)
if(NOT status EQUAL 0 OR options STREQUAL "")
  message(FATAL_ERROR "no manual page or no options in the help:\n${help}")
endif()
foreach(option ${options})
  string(FIND "${page}" "${option}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page of sarvello-cli lacks ${option}")
  endif()
endforeach()

find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  execute_process(
    COMMAND ${APPSTREAMCLI} validate --no-net --explain
            ${WORK_DIR}/root/usr/share/metainfo/invalid.sarvello.Sarvello.metainfo.xml
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate:\n${output}")
  endif()
endif()

execute_process(
  COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/package
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${output}")
endif()
file(GLOB debs ${WORK_DIR}/package/sarvello_*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, found: ${debs}")
endif()
execute_process(COMMAND dpkg-deb -c ${debs} OUTPUT_VARIABLE contents RESULT_VARIABLE status)
foreach(path ${expected})
  string(FIND "${contents}" "./${path}" at)
  if(NOT status EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "the package lacks ${path}:\n${contents}")
  endif()
endforeach()
execute_process(COMMAND dpkg-deb -f ${debs} Package Depends OUTPUT_VARIABLE fields)
foreach(dependency libqt6widgets6 qt6-qpa-plugins qt6-translations-l10n libmdb)
  string(FIND "${fields}" "${dependency}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package's dependencies lack ${dependency}:\n${fields}")
  endif()
endforeach()
# No error and no warning (information and pedantic notes are allowed).
find_program(LINTIAN lintian)
if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${debs}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "lintian:\n${output}")
  endif()
else()
  message(STATUS "lintian is not installed: the package's own check skipped")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "install and package: ok")

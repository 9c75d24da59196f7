# What `cmake --install BUILD` puts under the prefix (CMAKE_INSTALL_PREFIX,
# /usr/local unless set; DESTDIR is honoured). Included by CMakeLists.txt
# once the programs and the help pages are known; tests/install/install_tree.sh
# checks the tree it makes.
#
#   bin/moiray, bin/moiray-render, bin/moiray-xscreensaver-add
#   libexec/xscreensaver/moiray                  a relative symbolic link to bin/moiray
#   share/xscreensaver/config/moiray.xml         XScreenSaver's description
#   share/applications/screensavers/moiray.desktop   the MATE and Xfce theme
#   share/man/man6/moiray.6, moiray-render.6, moiray-xscreensaver-add.6
#                                                the manual pages
#   share/moiray/help/                           the help pages WinHelp shows
#   share/doc/moiray/copyright, changelog.gz     with MOIRAY_DEB only (the man
#                                                pages then compressed, .6.gz)
#
# The layout is fixed (bin, libexec, share), as the program looks for its
# help pages at ../share/moiray/help from its own folder.

# The Debian package's layout (cmake/package.cmake, scripts/package.sh):
# the manual pages compressed, and share/doc/moiray with the copyright file
# and the changelog.
option(MOIRAY_DEB "Install as the Debian package lays out its files (cpack -G DEB; scripts/package.sh)" OFF)
set(MOIRAY_DEB_MAINTAINER "Moiray maintainers <maintainers@users.noreply.c-seed-0d378db6.example>"
    CACHE STRING "The Debian package's maintainer, as its control file and changelog name them")

# The manual pages, with the version of the project (built into man/ of the
# build, where the tests read them too); compressed beside them for the
# package (gzip -n: no name or time in the file, so that two builds agree).
set(MAN_PAGES "")
foreach(page moiray moiray-render moiray-xscreensaver-add)
  set(VERSION ${PROJECT_VERSION})
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page}.6 ${PROJECT_BINARY_DIR}/man/${page}.6 @ONLY)
  if(MOIRAY_DEB)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.6.gz
                       COMMAND gzip -9nf -k ${PROJECT_BINARY_DIR}/man/${page}.6
                       DEPENDS ${PROJECT_BINARY_DIR}/man/${page}.6 VERBATIM)
    list(APPEND MAN_PAGES ${PROJECT_BINARY_DIR}/man/${page}.6.gz)
  else()
    list(APPEND MAN_PAGES ${PROJECT_BINARY_DIR}/man/${page}.6)
  endif()
endforeach()
if(MOIRAY_DEB)
  configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
                     COMMAND gzip -9nf -k ${PROJECT_BINARY_DIR}/debian/changelog
                     DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog VERBATIM)
  add_custom_target(moiray_deb_files ALL DEPENDS ${MAN_PAGES} ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  install(FILES data/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION share/doc/moiray)
endif()

if(TARGET moiray)
  install(TARGETS moiray RUNTIME DESTINATION bin)
  # XScreenSaver's folder of savers holds the program as a link, so that the
  # two never differ and an update of bin/moiray serves both.
  file(RELATIVE_PATH MOIRAY_LIBEXEC_LINK ${CMAKE_INSTALL_PREFIX}/libexec/xscreensaver
       ${CMAKE_INSTALL_PREFIX}/bin/moiray)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/install/libexec)
  file(CREATE_LINK ${MOIRAY_LIBEXEC_LINK} ${PROJECT_BINARY_DIR}/install/libexec/moiray SYMBOLIC)
  install(FILES ${PROJECT_BINARY_DIR}/install/libexec/moiray DESTINATION libexec/xscreensaver)
  install(PROGRAMS tools/moiray-xscreensaver-add DESTINATION bin)
  install(FILES data/xscreensaver/moiray.xml DESTINATION share/xscreensaver/config)
  # The theme names the program by its full name: the desktops' screen savers
  # run it with the PATH of the session, which may not hold the prefix.
  set(MOIRAY_PROGRAM ${CMAKE_INSTALL_PREFIX}/bin/moiray)
  configure_file(data/applications/moiray.desktop.in ${PROJECT_BINARY_DIR}/install/moiray.desktop @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/install/moiray.desktop DESTINATION share/applications/screensavers)
endif()

install(TARGETS moiray-render RUNTIME DESTINATION bin)
# moiray.6 and moiray-xscreensaver-add.6 go with the program (no SDL: none).
if(NOT TARGET moiray)
  list(FILTER MAN_PAGES INCLUDE REGEX "/moiray-render\\.6")
endif()
install(FILES ${MAN_PAGES} DESTINATION share/man/man6)
install(FILES ${HELP_PAGES} DESTINATION share/moiray/help)

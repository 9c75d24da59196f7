# The Debian package: `cpack -G DEB` in a build configured with
# -DMOIRAY_DEB=ON -DCMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does both,
# with Debian's build flags) makes moiray_VERSION_ARCH.deb of everything
# cmake/install.cmake installs. Included by CMakeLists.txt after it;
# tests/install/deb_package.sh builds the package, runs lintian on it and
# installs and removes it in a root of its own.
#
# What MOIRAY_DEB changes in the installation (install.cmake): the manual
# pages are installed compressed, and share/doc/moiray holds the copyright
# file and the changelog (data/debian/).

if(MOIRAY_DEB AND NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "MOIRAY_DEB needs -DCMAKE_INSTALL_PREFIX=/usr: the package installs under /usr, where "
                      "xscreensaver-settings reads the savers' descriptions")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME moiray)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MOIRAY_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MOIRAY_DEB_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # moiray_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages from the programs (dpkg-shlibdeps), and what the
# program uses at run time besides: the dialogs' face (Liberation Sans) and
# xdg-open for the help pages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | xsecurelock")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen saver of wave and moire images with moving colours")
# The long description as Debian writes it: lines of at most 80 columns
# (CPack indents each by one blank, and a blank line becomes " .").
set(CPACK_PACKAGE_DESCRIPTION
    "Moiray fills the screen with computed images: sums of random waves along
the rows and the columns, combined by one of 21 image kinds into 235 colours
that never stop moving (palette animation). Each image is drawn coarse to
fine. A setup dialog in the manner of the Windows 3.1 savers keeps the
settings and named presets, and an optional password lock of its own holds
the screen.

It runs under XScreenSaver (moiray-xscreensaver-add puts it into the list),
xsecurelock, the MATE and Xfce screen savers, or on its own. moiray-render
draws it into PNG and GIF files without a display.")
include(CPack)

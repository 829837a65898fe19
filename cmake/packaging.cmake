# `make package`: a .deb and a .tar.gz built by CPack from the install tree
# (programs, manual pages, catalogues, completions, licence). The .deb
# installs under the prefix the build was configured with; the tarball is
# one top folder to unpack anywhere. The programs find their diff and their
# catalogue beside them, so either works wherever it lands.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME linewright)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${LW_COPYRIGHT_HOLDER}")
set(CPACK_PACKAGE_CONTACT "${LW_BUG_ADDRESS}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compare files line by line, merge three files, compare bytes")
set(CPACK_PACKAGE_HOMEPAGE_URL "${LW_HOME_PAGE}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging_generator.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/packaging_generator.cmake.in
               ${CMAKE_BINARY_DIR}/packaging_generator.cmake @ONLY)

# The .deb, as Debian's tools want it: an extended description, the
# dependencies the binaries really have (dpkg-shlibdeps), and a copyright
# file and changelog in /usr/share/doc/linewright.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LW_COPYRIGHT_HOLDER} <${LW_BUG_ADDRESS}>")
# CPack puts the summary first, as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Four programs for comparing files: diff compares two files line by line,
or two directory trees, in normal, context, unified, ed, if-then-else or
side-by-side style; trimerge compares three files and merges the changes
of two into one; sidemerge merges two files interactively, hunk by hunk;
bytecheck compares two files byte by byte.
.
They install under their own prefix, beside the system's programs of the
same names.")
find_program(LW_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(LW_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # What the binaries link against on Debian, when the tool that computes
  # it (dpkg-dev) is missing.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

# The copyright file in Debian's machine-readable form, around LICENSE.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(STRIP "${licence}" licence)
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REGEX REPLACE "\n" "\n " licence "${licence}")
set(LW_DEB_COPYRIGHT ${CMAKE_BINARY_DIR}/debian/copyright)
file(WRITE ${LW_DEB_COPYRIGHT}
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}
Upstream-Contact: ${LW_BUG_ADDRESS}
Source: ${LW_HOME_PAGE}

Files: *
Copyright: ${LW_COPYRIGHT_YEAR} ${LW_COPYRIGHT_HOLDER}
License: MIT
 ${licence}
")
set(LW_DEB_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/doc.cmake.in ${CMAKE_BINARY_DIR}/deb_doc.cmake @ONLY)

# The test programs and helpers are never installed, so the install tree is
# exactly what a user gets.
include(CPack)

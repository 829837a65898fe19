# `make package`: a .deb and a .tar.gz built by CPack from the install tree
# (programs, manual pages, catalogues, completions, licence). The package
# installs under the prefix the build was configured with, which is also
# where the programs look for their catalogues.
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
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LW_COPYRIGHT_HOLDER} <${LW_BUG_ADDRESS}>")
# The test programs and helpers are never installed, so the install tree is
# exactly what a user gets.
include(CPack)

# The Debian package (cpack -G DEB, run by scripts/package): the program and its client
# library link in /usr/lib/tessellapilotcli/, /usr/bin/tessellaPilotCLI pointing there, the
# man page, the schema and the sample database, README and licence.
set(CPACK_PACKAGE_NAME tessellapilotcli)
# A site build (one with its own TESSELLA_DB_* values, made by scripts/package --site=NAME)
# carries "+NAME" in its version, so that apt replaces the release with it and dpkg -l
# shows which one is installed.
set(TESSELLA_VERSION_SUFFIX "" CACHE STRING "Version suffix of a site build's packages, such as +site01")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION}${TESSELLA_VERSION_SUFFIX})
set(CPACK_PACKAGE_VENDOR "The tessellaPilotCLI developers")
set(CPACK_PACKAGE_CONTACT "The tessellaPilotCLI developers <tessellapilotcli@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "Reads the chapter start times of DVD title sets and Blu-ray \
playlists, lists titles and playlists, fills in chapter names from a chapter database on a \
MySQL-compatible server and writes OGG chapter text and Matroska chapter XML files for mkvmerge.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libmariadb3, libc6, libstdc++6")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mkvtoolnix")
include(CPack)

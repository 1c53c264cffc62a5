# The release packages, both made by cpack (run by scripts/package): the Debian package of
# the Linux build, and the zip of the Windows build.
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

if(WIN32)
  # The zip: tessellaPilotCLI.exe, the client library beside it (made by
  # scripts/build-windows-client, with its licence), README.txt, the licences and notices,
  # and the sample discs with their README, in one folder named like the zip. Its texts
  # are for Windows users: CR LF line ends, the version filled in.
  set(TESSELLA_WINDOWS_CLIENT_DIR "" CACHE PATH
      "Folder of scripts/build-windows-client (libmySQL.dll, COPYING.LIB, origin.txt) that the zip carries")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tessellaPilotCLI-${CPACK_PACKAGE_VERSION}-windows-x64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(texts ${CMAKE_CURRENT_BINARY_DIR}/windows-texts)
  function(tessella_windows_text source target)
    file(READ "${source}" text)
    string(REPLACE "@VERSION@" "${CPACK_PACKAGE_VERSION}" text "${text}")
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${texts}/${target}" "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  endfunction()
  tessella_windows_text(${PROJECT_SOURCE_DIR}/doc/README-windows.txt README.txt)
  tessella_windows_text(${PROJECT_SOURCE_DIR}/doc/samples-README-windows.txt samples/README.txt)
  tessella_windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
  # The site settings file's example, under a name the program does not read: a site copies
  # it to site.conf beside the .exe and changes what it needs.
  tessella_windows_text(${PROJECT_SOURCE_DIR}/doc/site.conf.example site.conf.example)
  install(FILES ${texts}/README.txt ${texts}/LICENSE.txt ${texts}/site.conf.example DESTINATION .)
  install(FILES ${texts}/samples/README.txt DESTINATION samples)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/samples/BLURAY ${PROJECT_SOURCE_DIR}/samples/DVD DESTINATION samples)
  if(TESSELLA_WINDOWS_CLIENT_DIR)
    set(client ${TESSELLA_WINDOWS_CLIENT_DIR})
    foreach(client_file libmySQL.dll COPYING.LIB origin.txt)
      if(NOT EXISTS ${client}/${client_file})
        message(FATAL_ERROR "${client}/${client_file} not found: make it with scripts/build-windows-client ${client}")
      endif()
    endforeach()
    tessella_windows_text(${client}/COPYING.LIB COPYING.LIB.txt)
    file(READ ${PROJECT_SOURCE_DIR}/doc/NOTICES.txt notices)
    file(READ ${client}/origin.txt origin)
    file(WRITE ${texts}/NOTICES.source "${notices}\n${origin}")
    tessella_windows_text(${texts}/NOTICES.source NOTICES.txt)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${client}/libmySQL.dll ${client}/origin.txt)
    install(FILES ${client}/libmySQL.dll ${texts}/COPYING.LIB.txt ${texts}/NOTICES.txt DESTINATION .)
  endif()
else()
  # The Debian package: the program and its client library link in /usr/lib/tessellapilotcli/,
  # /usr/bin/tessellaPilotCLI pointing there, the man page, the schema and the sample
  # database, README and licence, and the site settings file.
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION video)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libmariadb3, libc6, libstdc++6")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mkvtoolnix")
  # The site settings file at the path the program reads (TESSELLA_SITE_CONFIG), as the
  # example with every line commented out, which changes nothing until a site edits it. A
  # conffile, so dpkg keeps a site's edits over reinstalls and upgrades, and over removal
  # until purge. Only the package installs it: the rule belongs to a component that a
  # plain cmake --install leaves out, since that install must stay inside the prefix it is
  # given, and a copy in PREFIX/etc would be read by nothing. cpack installs everything
  # else ("ALL": every component but the left-out ones), then this component.
  if(IS_ABSOLUTE "${TESSELLA_SITE_CONFIG}")
    get_filename_component(site_config_dir "${TESSELLA_SITE_CONFIG}" DIRECTORY)
    get_filename_component(site_config_name "${TESSELLA_SITE_CONFIG}" NAME)
    install(FILES ${PROJECT_SOURCE_DIR}/doc/site.conf.example DESTINATION ${site_config_dir}
            RENAME ${site_config_name} COMPONENT site_settings EXCLUDE_FROM_ALL)
    set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
                                     "${PROJECT_BINARY_DIR};${PROJECT_NAME};site_settings;/")
    file(WRITE ${PROJECT_BINARY_DIR}/debian/conffiles "${TESSELLA_SITE_CONFIG}\n")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/conffiles)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  else()
    message(STATUS "TESSELLA_SITE_CONFIG (${TESSELLA_SITE_CONFIG}) is no full path: "
                   "the Debian package carries no site settings file")
  endif()
endif()
include(CPack)

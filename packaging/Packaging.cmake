# Installation and the Debian package.
set(VELMORA_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/velmora-inspector)

# gzip without name or time stamp, so the same text gives the same bytes.
function(velmora_gzip input output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" _ ${input} ${output}
    DEPENDS ${input} VERBATIM)
endfunction()

# Two packages from one build: velmora-inspector, the program and its
# manual, which needs no Qt; velmora-inspector-gui, the window module and
# what a desktop shows of it.
if(VELMORA_BUILD_GUI)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/velmora-inspector.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/velmora-inspector.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT gui)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/velmora-inspector-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME velmora-inspector.png COMPONENT gui)
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/velmora-inspector.metainfo.xml.in
                 ${CMAKE_CURRENT_BINARY_DIR}/invalid.velmora.Inspector.metainfo.xml @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/invalid.velmora.Inspector.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/velmora-inspector-gui.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME velmora-inspector-gui COMPONENT gui)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/velmora-inspector.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME velmora-inspector COMPONENT cli)

# The man page's version and exit statuses come from the build, its date
# from SOURCE_DATE_EPOCH or else the sources' last commit, as the package's.
set(VELMORA_SOURCE_DIR ${PROJECT_SOURCE_DIR})
include(${PROJECT_SOURCE_DIR}/cmake/SourceDateEpoch.cmake)
string(TIMESTAMP VELMORA_MAN_DATE "%B %Y" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/velmora-inspector.1.in
               ${CMAKE_CURRENT_BINARY_DIR}/velmora-inspector.1 @ONLY)
velmora_gzip(${CMAKE_CURRENT_BINARY_DIR}/velmora-inspector.1
             ${CMAKE_CURRENT_BINARY_DIR}/velmora-inspector.1.gz)
# The Debian changelog, from CHANGELOG.md.
set(VELMORA_PACKAGE_CONTACT "Velmora <support@velmora.invalid>")
include(${PROJECT_SOURCE_DIR}/cmake/Changelog.cmake)
velmora_changelog(debian ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_CURRENT_BINARY_DIR}/changelog
                  ${PROJECT_VERSION} velmora-inspector "${VELMORA_PACKAGE_CONTACT}")
velmora_gzip(${CMAKE_CURRENT_BINARY_DIR}/changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_target(velmora_docs ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/velmora-inspector.1.gz
                                          ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/velmora-inspector.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT cli)
# What the file tells Velmora, beside the program that writes it.
install(FILES ${PROJECT_SOURCE_DIR}/docs/privacy.md DESTINATION ${VELMORA_DOCDIR} COMPONENT cli)
if(VELMORA_STATIC)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${VELMORA_DOCDIR} COMPONENT cli)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION ${VELMORA_DOCDIR} COMPONENT cli)
endif()
# The static program carries the code of the libraries it links: their
# copyright and licence terms go with it, as the build machine's packages
# give them.
if(VELMORA_STATIC)
  set(VELMORA_STATIC_LICENSES glibc:libc6 gcc:libstdc++6 util-linux:libblkid1 crypto++:libcrypto++8
      zlib:zlib1g cli11:libcli11-dev nlohmann-json:nlohmann-json3-dev)
  foreach(entry IN LISTS VELMORA_STATIC_LICENSES)
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 name)
    list(GET entry 1 package)
    if(NOT EXISTS /usr/share/doc/${package}/copyright)
      message(FATAL_ERROR "VELMORA_STATIC: /usr/share/doc/${package}/copyright is missing (install ${package})")
    endif()
    install(FILES /usr/share/doc/${package}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/licenses/velmora-inspector
            RENAME ${name}.copyright COMPONENT cli)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/licenses/velmora-inspector COMPONENT cli)
endif()
if(VELMORA_BUILD_GUI)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION ${VELMORA_DOCDIR}-gui COMPONENT gui)
endif()

set(CPACK_PACKAGE_NAME "velmora-inspector")
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "${VELMORA_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "DEB")
set(CPACK_DEB_COMPONENT_INSTALL ON)
if(VELMORA_BUILD_GUI)
  set(CPACK_COMPONENTS_ALL cli gui)
else()
  set(CPACK_COMPONENTS_ALL cli)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build's packages are of the architecture it builds for (arm64),
# not of the machine that builds them.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME "velmora-inspector")
set(CPACK_DEBIAN_CLI_DESCRIPTION "hardware inspector for Velmora licences
The Velmora hardware inspector reads the identifiers of this computer
(processor type, level and revision; serial number of the system volume),
seals them with the key of a Velmora deployment and writes them, with a name
and a description of the computer, into a hardware configuration file (*.si).
Velmora issues a licence for the computer from that file.

This package holds the command line, for headless and scripted runs: it
writes the file, shows what a file holds and checks a file against the
machine. Sealing needs the deployment's seal key, supplied in the
HARDWARE_SEAL_KEY environment variable or built in. The window is in
velmora-inspector-gui.")

# libblkid is loaded only when a probe needs it, so no shared-library scan
# sees it: 2.17.2 has every call the probe makes.
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "libblkid1 (>= 2.17.2)")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME "velmora-inspector-gui")
set(CPACK_DEBIAN_GUI_PACKAGE_SECTION "x11")
set(CPACK_DEBIAN_GUI_DESCRIPTION "window of the Velmora hardware inspector
The Velmora hardware inspector writes the hardware configuration file (*.si)
that Velmora issues a licence for. This package adds its window, where a
person types the computer's name and description and chooses where to save
the file, with its desktop entry, icons and AppStream metadata.")
# What no shared-library scan sees: the window's platform plugin, Qt's own
# Bulgarian texts for its dialogs, and the font the window falls back to
# where its design font is missing. The module once came in the program's
# own package: Breaks and Replaces let apt move it here on an upgrade.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS
    "velmora-inspector (= ${PROJECT_VERSION}), qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_DEBIAN_GUI_PACKAGE_BREAKS "velmora-inspector (<< 1.1.0)")
set(CPACK_DEBIAN_GUI_PACKAGE_REPLACES "velmora-inspector (<< 1.1.0)")
# The static program for any Linux is an RPM (scripts/linux-build.sh also
# packs it as a tarball): it requires nothing, so every RPM system takes it.
if(VELMORA_STATIC)
  set(CPACK_GENERATOR "RPM")
  set(CPACK_RPM_COMPONENT_INSTALL ON)
  set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
  set(CPACK_RPM_CLI_PACKAGE_NAME "velmora-inspector")
  set(CPACK_RPM_PACKAGE_RELEASE 1)
  set(CPACK_RPM_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_RPM_PACKAGE_LICENSE "LicenseRef-Velmora-Proprietary")
  set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
  # A static program needs no loader: rpm's scan would still ask for one.
  set(CPACK_RPM_PACKAGE_AUTOREQ OFF)
  # The same bytes from the same sources: times from SOURCE_DATE_EPOCH
  # (CPackOptions.cmake), no build host's name.
  set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${CPACK_PACKAGE_CONTACT}
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible")
  set(CPACK_RPM_CLI_PACKAGE_SUMMARY "Hardware inspector for Velmora licences")
  set(CPACK_RPM_CLI_PACKAGE_DESCRIPTION "The Velmora hardware inspector reads the identifiers of this computer
(processor type, level and revision; serial number of the system volume),
seals them with the key of a Velmora deployment and writes them, with a name
and a description of the computer, into a hardware configuration file (*.si).
Velmora issues a licence for the computer from that file.

This is the command line, one static program for any Linux: it writes the
file, shows what a file holds and checks a file against the machine.")
  # The folders that the system's own packages own.
  set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
      /usr/share/man /usr/share/man/man1 /usr/share/bash-completion
      /usr/share/bash-completion/completions /usr/share/licenses /usr/share/doc)
  velmora_changelog(rpm ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog
                    ${PROJECT_VERSION} velmora-inspector "${VELMORA_PACKAGE_CONTACT}")
  set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog)
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
configure_file(${PROJECT_SOURCE_DIR}/packaging/CPackOptions.cmake.in
               ${PROJECT_BINARY_DIR}/CPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackOptions.cmake)
include(CPack)

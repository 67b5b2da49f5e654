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
velmora_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_CURRENT_BINARY_DIR}/changelog
                         ${PROJECT_VERSION} velmora-inspector "${VELMORA_PACKAGE_CONTACT}")
velmora_gzip(${CMAKE_CURRENT_BINARY_DIR}/changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_target(velmora_docs ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/velmora-inspector.1.gz
                                          ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/velmora-inspector.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT cli)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${VELMORA_DOCDIR} COMPONENT cli)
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
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
configure_file(${PROJECT_SOURCE_DIR}/packaging/CPackOptions.cmake.in
               ${PROJECT_BINARY_DIR}/CPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackOptions.cmake)
include(CPack)

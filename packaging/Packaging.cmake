# Installation and the Debian package.
set(VELMORA_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/velmora-inspector)

# gzip without name or time stamp, so the same text gives the same bytes.
function(velmora_gzip input output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" _ ${input} ${output}
    DEPENDS ${input} VERBATIM)
endfunction()

if(VELMORA_BUILD_GUI)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/velmora-inspector.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/velmora-inspector.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/velmora-inspector-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME velmora-inspector.png)
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/velmora-inspector.metainfo.xml.in
                 ${CMAKE_CURRENT_BINARY_DIR}/invalid.velmora.Inspector.metainfo.xml @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/invalid.velmora.Inspector.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The man page's version and exit statuses come from the build, its date
# from SOURCE_DATE_EPOCH or else the sources' last commit, as the package's.
set(VELMORA_SOURCE_DIR ${PROJECT_SOURCE_DIR})
include(${PROJECT_SOURCE_DIR}/cmake/SourceDateEpoch.cmake)
string(TIMESTAMP VELMORA_MAN_DATE "%B %Y" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/velmora-inspector.1.in
               ${CMAKE_CURRENT_BINARY_DIR}/velmora-inspector.1 @ONLY)
velmora_gzip(${CMAKE_CURRENT_BINARY_DIR}/velmora-inspector.1
             ${CMAKE_CURRENT_BINARY_DIR}/velmora-inspector.1.gz)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
               ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
velmora_gzip(${CMAKE_CURRENT_BINARY_DIR}/changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_target(velmora_docs ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/velmora-inspector.1.gz
                                          ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/velmora-inspector.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${VELMORA_DOCDIR})

set(CPACK_PACKAGE_NAME "velmora-inspector")
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora <support@velmora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hardware inspector for Velmora licences")
set(CPACK_PACKAGE_DESCRIPTION
"The Velmora hardware inspector reads the identifiers of this computer
(processor type, level and revision; serial number of the system volume),
seals them with the key of a Velmora deployment and writes them, with a name
and a description of the computer, into a hardware configuration file (*.si).
Velmora issues a licence for the computer from that file.

It has a window and a command line for headless and scripted runs, and shows
what a hardware configuration file holds. Sealing needs the deployment's seal
key, supplied in the HARDWARE_SEAL_KEY environment variable or built in.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What no shared-library scan sees: the window's platform plugin, Qt's own
# Bulgarian texts for its dialogs, and the font the window falls back to
# where its design font is missing.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
configure_file(${PROJECT_SOURCE_DIR}/packaging/CPackOptions.cmake.in
               ${PROJECT_BINARY_DIR}/CPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackOptions.cmake)
include(CPack)

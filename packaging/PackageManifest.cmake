# Run by cpack once it has made the packages (CPACK_POST_BUILD_SCRIPTS, set
# in CPackOptions.cmake), before it copies them from its own folder
# (CPACK_PACKAGE_FILES) into CPACK_PACKAGE_DIRECTORY: packages.json there,
# the manifest of what this run made (packaging/manifest.py), in place of
# an earlier run's. The kind and architecture of a .deb are its own control
# fields'.
set(velmora_manifest "${CPACK_PACKAGE_DIRECTORY}/packages.json")
file(REMOVE "${velmora_manifest}")
foreach(velmora_file IN LISTS CPACK_PACKAGE_FILES)
  if(CPACK_GENERATOR STREQUAL "DEB")
    execute_process(COMMAND dpkg-deb --field "${velmora_file}" Package
                    OUTPUT_VARIABLE velmora_package OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND dpkg-deb --field "${velmora_file}" Architecture
                    OUTPUT_VARIABLE velmora_arch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(velmora_package STREQUAL CPACK_DEBIAN_GUI_PACKAGE_NAME)
      set(velmora_kind deb-gui)
    else()
      set(velmora_kind deb)
    endif()
  elseif(CPACK_GENERATOR STREQUAL "RPM" OR CPACK_GENERATOR STREQUAL "ZIP")
    string(TOLOWER ${CPACK_GENERATOR} velmora_kind)
    set(velmora_arch "${VELMORA_PACKAGE_PROCESSOR}")
  else()
    # (a package the project does not ship, packed by hand: no manifest)
    message(STATUS "packages.json: no kind of package the project ships is made by ${CPACK_GENERATOR}")
    return()
  endif()
  execute_process(COMMAND "${VELMORA_PYTHON3}" "${VELMORA_SOURCE_DIR}/packaging/manifest.py" add
                          "${velmora_manifest}" "${velmora_file}" ${velmora_kind} "${velmora_arch}"
                          "${VELMORA_BUILD_TREE}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The Windows download: a .zip with the 32-bit program and the README's
# Windows section as a text file (cpack -G ZIP in the Windows build).
set(velmora_readme_txt ${PROJECT_BINARY_DIR}/README-Windows.txt)
add_custom_command(OUTPUT ${velmora_readme_txt}
  COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
          "-DHEADING=## The Windows build" -DOUTPUT=${velmora_readme_txt}
          -P ${PROJECT_SOURCE_DIR}/packaging/ReadmeSection.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/ReadmeSection.cmake
  VERBATIM)
add_custom_target(velmora_readme_windows ALL DEPENDS ${velmora_readme_txt})

install(TARGETS velmora-inspector RUNTIME DESTINATION .)
install(FILES ${velmora_readme_txt} DESTINATION .)

set(CPACK_PACKAGE_NAME "velmora-inspector")
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "ZIP")
set(CPACK_PACKAGE_FILE_NAME "velmora-inspector-${PROJECT_VERSION}-win32")
# The files at the top of the archive; Windows' "Extract All" makes the folder.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
configure_file(${PROJECT_SOURCE_DIR}/packaging/CPackOptions.cmake.in
               ${PROJECT_BINARY_DIR}/CPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackOptions.cmake)
include(CPack)

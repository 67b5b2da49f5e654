# The Windows downloads: a .zip and an MSI (packaging/windows/make-msi.sh,
# run by scripts/windows-build.sh) with the 32-bit program, its console
# companion and README-Windows.txt, the marked part of docs/windows.md (for
# the people who install and run the program) as a text file.
set(velmora_readme_txt ${PROJECT_BINARY_DIR}/README-Windows.txt)
add_custom_command(OUTPUT ${velmora_readme_txt}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/docs/windows.md
          -DAPPEND=${PROJECT_SOURCE_DIR}/docs/privacy.md -DOUTPUT=${velmora_readme_txt}
          -P ${PROJECT_SOURCE_DIR}/packaging/ReadmeSection.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/windows.md ${PROJECT_SOURCE_DIR}/docs/privacy.md
          ${PROJECT_SOURCE_DIR}/packaging/ReadmeSection.cmake
  VERBATIM)
add_custom_target(velmora_readme_windows ALL DEPENDS ${velmora_readme_txt})

# The shipped files, the programs stripped, in package/: the build script
# signs them there, then packs the .zip and the MSI from them. They are
# remade only when the programs are rebuilt (a later build, or cpack's, keeps
# their signatures); sign.sh replaces a signature already there.
set(velmora_stage ${PROJECT_BINARY_DIR}/package)
set(velmora_staged)
foreach(target velmora-inspector velmora-inspector-com)
  if(target STREQUAL velmora-inspector)
    set(file ${velmora_stage}/velmora-inspector.exe)
  else()
    set(file ${velmora_stage}/velmora-inspector.com)
  endif()
  add_custom_command(OUTPUT ${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${velmora_stage}
    COMMAND ${CMAKE_STRIP} -o ${file} $<TARGET_FILE:${target}>
    DEPENDS ${target} VERBATIM)
  list(APPEND velmora_staged ${file})
endforeach()
foreach(file ${velmora_readme_txt} ${PROJECT_SOURCE_DIR}/packaging/windows/velmora-inspector.ico)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${velmora_stage}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${velmora_stage}/${name}
    DEPENDS ${file} VERBATIM)
  list(APPEND velmora_staged ${velmora_stage}/${name})
endforeach()
add_custom_target(velmora_stage ALL DEPENDS ${velmora_staged})

install(PROGRAMS ${velmora_stage}/velmora-inspector.exe ${velmora_stage}/velmora-inspector.com
        DESTINATION .)
install(FILES ${velmora_readme_txt} DESTINATION .)

set(CPACK_PACKAGE_NAME "velmora-inspector")
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "ZIP")
set(CPACK_PACKAGE_FILE_NAME "velmora-inspector-${PROJECT_VERSION}-win32")
# The files at the top of the archive; Windows' "Extract All" makes the folder.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# Stripped already: stripping here would break their signatures.
set(CPACK_STRIP_FILES OFF)
# (cpack writes the manifest of what it made with it: PackageManifest.cmake)
find_program(VELMORA_PYTHON3 python3 REQUIRED)
configure_file(${PROJECT_SOURCE_DIR}/packaging/CPackOptions.cmake.in
               ${PROJECT_BINARY_DIR}/CPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackOptions.cmake)
include(CPack)

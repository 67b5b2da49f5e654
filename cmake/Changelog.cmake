# The Debian changelog and the RPM %changelog, made from CHANGELOG.md by
# packaging/changelog.py when the build is configured (its docstring has
# the rules); a changelog it refuses stops the configuration.
#
#   velmora_changelog(debian|rpm SOURCE OUTPUT VERSION PACKAGE CONTACT)
find_program(VELMORA_PYTHON3 python3)
if(NOT VELMORA_PYTHON3)
  message(FATAL_ERROR "python3 not found: the changelogs are made with it")
endif()

function(velmora_changelog kind source output version package contact)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source}
                                                                 ${PROJECT_SOURCE_DIR}/packaging/changelog.py)
  execute_process(COMMAND ${VELMORA_PYTHON3} ${PROJECT_SOURCE_DIR}/packaging/changelog.py
                          ${kind} ${source} ${output} ${version} ${package} ${contact}
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${kind} changelog: ${errors}")
  endif()
endfunction()

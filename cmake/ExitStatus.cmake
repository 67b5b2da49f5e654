# The exit-status table has one source, app/core/ExitStatus.txt: a status
# at the start of a line, its meaning after it, continued on indented lines.
# From it come the table of --help (a C++ string literal) and the man page's
# section (troff).
function(velmora_exit_status source help_var man_var)
  # An edit of the table configures the build again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(STRINGS ${source} lines)
  set(help "")
  set(man "")
  foreach(line IN LISTS lines)
    string(REPLACE "\\" "\\\\" escaped "${line}")
    string(REPLACE "\"" "\\\"" escaped "${escaped}")
    string(APPEND help "  \"  ${escaped}\\n\"\n")
    if(line MATCHES "^([^ ]+) +(.*)$")
      string(APPEND man ".TP\n.B ${CMAKE_MATCH_1}\n")
      string(REPLACE "-" "\\-" text "${CMAKE_MATCH_2}")
    else()
      string(STRIP "${line}" text)
      string(REPLACE "-" "\\-" text "${text}")
    endif()
    string(APPEND man "${text}\n")
  endforeach()
  set(${help_var} "${help}" PARENT_SCOPE)
  set(${man_var} "${man}" PARENT_SCOPE)
endfunction()

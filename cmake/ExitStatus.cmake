# The exit-status table has one source, app/cli/ExitStatus.txt: a status
# at the start of a line, the name of its enumerator in brackets, its
# meaning after it, continued on indented lines. From it come the enum of
# the code (ExitStatus.h in the build tree), the table of --help (a C++
# string literal, ExitStatusHelp.inc beside it) and the man page's section
# (troff); the names are the code's alone.
function(velmora_exit_status source header man_var)
  # An edit of the table configures the build again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(STRINGS ${source} lines)
  set(help "")
  set(man "")
  set(enum "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)( +)\\[([A-Za-z]+)\\] (.*)$")
      set(status "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_3}")
      set(text "${CMAKE_MATCH_4}")
      set(line "${status}${CMAKE_MATCH_2}${text}")
      # 128+N: the first of a range.
      string(REGEX REPLACE "\\+.*$" "" value "${status}")
      string(APPEND enum "  Exit${name} = ${value},\n")
    elseif(line MATCHES "^[^ ]")
      message(FATAL_ERROR "${source}: a status without [Name]: ${line}")
    endif()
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
  file(CONFIGURE OUTPUT ${header} CONTENT
"// Made from app/cli/ExitStatus.txt by cmake/ExitStatus.cmake: the program's
// exit statuses; what each means is in that table. Edit the table, not this
// file.
#ifndef VELMORA_APP_CLI_EXITSTATUS_H
#define VELMORA_APP_CLI_EXITSTATUS_H

enum {
${enum}};

#endif
" @ONLY)
  # --help's table, a C++ string literal: ExitStatusHelp.inc beside the header.
  get_filename_component(folder ${header} DIRECTORY)
  file(CONFIGURE OUTPUT ${folder}/ExitStatusHelp.inc CONTENT
"// Made from app/cli/ExitStatus.txt: the exit statuses as --help prints them.
${help}" @ONLY)
  set(${man_var} "${man}" PARENT_SCOPE)
endfunction()

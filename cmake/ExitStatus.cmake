# The exit-status table has one source, app/cli/ExitStatus.txt: a status
# at the start of a line, the name of its enumerator in brackets, its
# meaning after it, continued on indented lines. From it come the enum of
# the code (ExitStatus.h in the build tree), the table of --help (a C++
# string literal, ExitStatusHelp.inc beside it), the man page's section
# (troff) and the Markdown table of docs/command-line.md (ExitStatusTable.md
# beside the header, which a test compares with that page); the names are
# the code's alone.
#
# As a script it writes the same files for one table, for the tests:
#   cmake -DSOURCE=ExitStatus.txt -DHEADER=DIR/ExitStatus.h -P cmake/ExitStatus.cmake

# The Markdown of one meaning: the characters Markdown would take as its own
# escaped, options shown as code.
function(velmora_exit_status_markdown text out_var)
  string(REGEX REPLACE "([][\\`*_<|])" "\\\\\\1" text "${text}")
  string(REGEX REPLACE "(^|[ (])(--[a-z][a-z-]*)" "\\1`\\2`" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(velmora_exit_status source header man_var)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    # An edit of the table configures the build again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  endif()
  file(STRINGS ${source} lines)
  set(help "")
  set(man "")
  set(enum "")
  set(table "| status | meaning |\n|---|---|\n")
  set(row_status "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)( +)\\[([A-Za-z]+)\\] (.*)$")
      set(status "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_3}")
      set(text "${CMAKE_MATCH_4}")
      set(line "${status}${CMAKE_MATCH_2}${text}")
      # 128+N: the first of a range.
      string(REGEX REPLACE "\\+.*$" "" value "${status}")
      string(APPEND enum "  Exit${name} = ${value},\n")
      if(row_status)
        velmora_exit_status_markdown("${row}" row)
        string(APPEND table "${row_status}${row} |\n")
      endif()
      velmora_exit_status_markdown("${status}" row_status)
      set(row_status "| ${row_status} | ")
      set(row "${text}")
    elseif(line MATCHES "^[^ ]")
      message(FATAL_ERROR "${source}: a status without [Name]: ${line}")
    else()
      string(STRIP "${line}" more)
      string(APPEND row " ${more}")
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
  if(row_status)
    velmora_exit_status_markdown("${row}" row)
    string(APPEND table "${row_status}${row} |\n")
  endif()
  file(CONFIGURE OUTPUT ${folder}/ExitStatusTable.md CONTENT "${table}" @ONLY)
  set(${man_var} "${man}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  velmora_exit_status("${SOURCE}" "${HEADER}" man)
endif()

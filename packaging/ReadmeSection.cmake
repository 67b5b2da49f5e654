# cmake -DSOURCE=docs/windows.md -DAPPEND=docs/privacy.md -DOUTPUT=README-Windows.txt
#       -P ReadmeSection.cmake
# Writes the marked part of SOURCE, the lines between
#   <!-- README-Windows.txt begins -->
#   <!-- README-Windows.txt ends -->
# (each marker a line of its own, once), then after an empty line the whole
# of APPEND where it is given, as a text file for Windows: CR LF
# line ends and a UTF-8 byte order mark, so that every Notepad shows it
# right. That part is written for the people who install and run the
# program; tests/windows/check_zip.py checks it names nothing of the build.
set(begin_marker "<!-- README-Windows.txt begins -->")
set(end_marker "<!-- README-Windows.txt ends -->")
file(READ "${SOURCE}" text)
string(REPLACE "\r\n" "\n" text "\n${text}\n")
foreach(marker begin_marker end_marker)
  string(FIND "${text}" "\n${${marker}}\n" first)
  string(FIND "${text}" "\n${${marker}}\n" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "${SOURCE} must hold the line '${${marker}}' once")
  endif()
endforeach()
string(FIND "${text}" "\n${begin_marker}\n" start)
string(FIND "${text}" "\n${end_marker}\n" end)
string(LENGTH "\n${begin_marker}\n" skip)
math(EXPR start "${start} + ${skip}")
math(EXPR length "${end} - ${start}")
if(length LESS 1)
  message(FATAL_ERROR "${SOURCE}: nothing between '${begin_marker}' and '${end_marker}'")
endif()
string(SUBSTRING "${text}" ${start} ${length} section)
string(STRIP "${section}" section)
if(APPEND)
  file(READ "${APPEND}" appended)
  string(REPLACE "\r\n" "\n" appended "${appended}")
  string(STRIP "${appended}" appended)
  set(section "${section}\n\n${appended}")
endif()
string(REPLACE "\n" "\r\n" section "${section}")
string(ASCII 239 187 191 bom)
file(WRITE "${OUTPUT}.tmp" "${bom}${section}\r\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

# cmake -DREADME=README.md -DHEADING="## The Windows build" -DOUTPUT=file.txt -P ReadmeSection.cmake
# Writes one section of the README (its heading up to the next "## ") as a
# text file for Windows: CR LF line ends and a UTF-8 byte order mark, so that
# every Notepad shows it right.
file(READ "${README}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(FIND "${text}" "\n${HEADING}\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${README} has no section '${HEADING}'")
endif()
math(EXPR start "${start} + 1")
string(SUBSTRING "${text}" ${start} -1 section)
string(FIND "${section}" "\n## " end)
if(NOT end EQUAL -1)
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${section}" 0 ${end} section)
endif()
string(STRIP "${section}" section)
string(REPLACE "\n" "\r\n" section "${section}")
string(ASCII 239 187 191 bom)
file(WRITE "${OUTPUT}.tmp" "${bom}${section}\r\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

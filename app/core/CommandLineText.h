// What the command's parts share: reading an input and printing a message.
#ifndef VELMORA_APP_CORE_COMMANDLINETEXT_H
#define VELMORA_APP_CORE_COMMANDLINETEXT_H

#include <cstdint>
#include <iosfwd>
#include <string>

// Reads a file (standard input for "-") of at most limitMiB MiB
// (VELMORA_DESCRIPTION_LIMIT_MIB or VELMORA_FILE_LIMIT_MIB). On failure
// returns false with the reason (UTF-8) in reason.
bool ReadInput(const std::string &path, uint32_t limitMiB, std::string *bytes,
               std::string *reason);

// Prints a line (UTF-8) in the terminal's encoding.
void Print(std::ostream &stream, const std::string &utf8);

// Text from a received file, safe for a terminal: CR LF and LF are line
// breaks, a tab stays, every other control character (C0, DEL, C1) is shown
// as \xHH or \uHHHH rather than acted on.
std::string Visible(const std::string &utf8);

// What a file name looks like in a message.
std::string Quoted(const std::string &path);

#endif

// What the command line's modules share: reading their input and printing
// a message.
#ifndef VELMORA_APP_CORE_COMMANDLINETEXT_H
#define VELMORA_APP_CORE_COMMANDLINETEXT_H

#include <cstdint>
#include <iosfwd>
#include <string>

struct CConfigurationSummary;

// Reads a file (standard input for "-") of at most limitMiB MiB. On failure
// returns false with the reason (UTF-8) in reason. The cap keeps /dev/zero
// and the like from taking all memory.
bool ReadInput(const std::string &path, uint32_t limitMiB, std::string *bytes, std::string *reason);

// Reads the configuration file given to --show or --check (at most
// VELMORA_FILE_LIMIT_MIB) and checks that it is one the inspector writes.
// On failure prints why, with the path, and returns false. hardware, when
// given, gets the sealed block's hexadecimal text.
bool ReadConfigurationInput(const std::string &path, CConfigurationSummary *summary,
                            std::string *hardware, std::ostream &err);

// Prints a line (UTF-8) in the terminal's encoding.
void Print(std::ostream &stream, const std::string &utf8);

// Text from a received file, safe for a terminal: CR LF and LF are line
// breaks, a tab stays, every other control character (C0, DEL, C1) is shown
// as \xHH or \uHHHH rather than acted on.
std::string Visible(const std::string &utf8);

// What a file name looks like in a message.
std::string Quoted(const std::string &path);

#endif

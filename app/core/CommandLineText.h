// What the command line's modules share: reading their input and printing
// a message.
#ifndef VELMORA_APP_CORE_COMMANDLINETEXT_H
#define VELMORA_APP_CORE_COMMANDLINETEXT_H

#include <cstdint>
#include <iosfwd>
#include <string>

#include "base/Status.h"

struct CConfigurationSummary;

// Reads a file (standard input for "-") of at most limitMiB MiB; a larger
// one is refused. The cap keeps /dev/zero and the like from taking all
// memory.
CStatus ReadInput(const std::string &path, uint32_t limitMiB, std::string *bytes);

// Reads the configuration file given to --show or --check (at most
// VELMORA_FILE_LIMIT_MIB) and checks that it is one the inspector writes:
// a corruption under path says why it is not. hardware, when given, gets
// the sealed block's hexadecimal text.
CStatus ReadConfigurationInput(const std::string &path, CConfigurationSummary *summary,
                               std::string *hardware);
// The line that tells a failure of ReadConfigurationInput, with the path.
std::string InputFailureText(const CStatus &status);

// Prints a message (UTF-8) in the terminal's encoding. Its own line breaks
// stay; any other control character, or a byte that is not UTF-8, is still
// shown as an escape. A path or a text from outside goes in through Visible.
void Print(std::ostream &stream, const std::string &utf8);

// A path or a text from outside (a file's value, an argument) as one line,
// safe for a terminal: LF, CR and tab as \n, \r and \t, every other
// control character (C0, DEL, C1) as \xHH or \uHHHH, a byte that is not
// UTF-8 as \xHH. A backslash stays, as Windows paths hold them.
std::string Visible(const std::string &utf8);

// What a file name looks like in a message: Visible, between „ and “.
std::string Quoted(const std::string &path);

#endif

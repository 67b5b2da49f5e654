// What the command line reads: a description file, standard input, and the
// configuration file that --show and --check are given.
#ifndef VELMORA_APP_CLI_INPUT_H
#define VELMORA_APP_CLI_INPUT_H

#include <cstdint>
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

// The same, keeping the file's bytes, which --text and --qr carry.
CStatus ReadConfigurationBytes(const std::string &path, std::string *bytes);

// The line that tells a failure of ReadConfigurationInput, with the path.
std::string InputFailureText(const CStatus &status);

#endif

// --show: what a hardware configuration file holds.
#ifndef VELMORA_APP_CLI_SHOWCOMMAND_H
#define VELMORA_APP_CLI_SHOWCOMMAND_H

#include <string>

class CTerminal;

// Prints the computer's name and description and the sealed block's size
// of a file the inspector writes; needs no key. ExitWritten, or
// ExitInspectionFailed (saying why) for a file that does not read or is not
// one the inspector writes.
int RunShow(const std::string &path, bool json, CTerminal &terminal);

#endif

// --check: whether a file still matches this machine. It inspects the
// machine exactly as the batch run does (CVelMachineInfo::InspectMachine
// with a report).
#ifndef VELMORA_APP_CLI_CHECKCOMMAND_H
#define VELMORA_APP_CLI_CHECKCOMMAND_H

#include <string>

class CTerminal;

// Opens the file's sealed block with this installation's key and compares
// it with the machine. ExitWritten when every record matches,
// ExitMachineDiffers when some do not, ExitInspectionFailed when the file
// cannot be read or opened (the message says why, and which is likely).
int RunCheck(const std::string &path, bool json, CTerminal &terminal);

#endif

// --show, --probe and --check: what a hardware configuration file holds,
// what a batch run would seal, and whether a file still matches this
// machine. --probe and --check inspect the machine exactly as the batch run
// does (CVelMachineInfo::InspectMachine with a report).
#ifndef VELMORA_APP_CLI_MACHINECOMMANDS_H
#define VELMORA_APP_CLI_MACHINECOMMANDS_H

#include <string>

class CTerminal;

// Prints the computer's name and description and the sealed block's size
// of a file the inspector writes; needs no key. ExitWritten, or
// ExitInspectionFailed (saying why) for a file that does not read or is not
// one the inspector writes.
int RunShow(const std::string &path, bool json, CTerminal &terminal);

// Prints the device description with each device's source and stability;
// needs no key and writes nothing. Returns ExitWritten.
int RunProbe(bool json, CTerminal &terminal);

// Opens the file's sealed block with this installation's key and compares
// it with the machine. ExitWritten when every record matches,
// ExitMachineDiffers when some do not, ExitInspectionFailed when the file
// cannot be read or opened (the message says why, and which is likely).
int RunCheck(const std::string &path, bool json, CTerminal &terminal);

#endif

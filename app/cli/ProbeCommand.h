// --probe: what a batch run would seal. It inspects the machine exactly as
// the batch run does (CVelMachineInfo::InspectMachine with a report).
#ifndef VELMORA_APP_CLI_PROBECOMMAND_H
#define VELMORA_APP_CLI_PROBECOMMAND_H

class CTerminal;

// Prints the device description with each device's source and stability;
// needs no key and writes nothing. Returns ExitWritten.
int RunProbe(bool json, CTerminal &terminal);

#endif

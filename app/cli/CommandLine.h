// The command line: a batch inspection without a window; --show to see
// what a hardware configuration file holds, --probe what a run would seal,
// --check whether a file still matches this machine.
#ifndef VELMORA_APP_CLI_COMMANDLINE_H
#define VELMORA_APP_CLI_COMMANDLINE_H

#include "app/cli/ExitStatus.h"  // made from ExitStatus.txt

class CTerminal;

// Runs the command line; returns the exit status. Everything it says goes
// to terminal, --help and --version included. setlocale must have run so
// that texts convert from and to the terminal's encoding. Standard input
// serves "--description-file -", standard output "--output -". The
// caller ends the run with terminal.Close(status).
int RunCommandLine(int argc, char **argv, CTerminal &terminal);

#endif

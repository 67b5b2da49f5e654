// The command line: a batch inspection without a window; --show to see
// what a hardware configuration file holds, --probe what a run would seal,
// --check whether a file still matches this machine.
#ifndef VELMORA_APP_CLI_COMMANDLINE_H
#define VELMORA_APP_CLI_COMMANDLINE_H

#include <iosfwd>

#include "app/cli/ExitStatus.h"  // made from ExitStatus.txt

// Runs the command line; returns the exit status. setlocale must have run so
// that texts convert from and to the terminal's encoding. Standard input
// serves "--description-file -", standard output "--output -".
int RunCommandLine(int argc, char **argv, std::ostream &out, std::ostream &err);

// Flushes and closes standard output; a failure is reported on standard
// error and turns a successful status into ExitWriteFailed. Only a run that
// wrote its file at a path (not to a stream) keeps ExitWritten: standard
// output held just the success message, which then goes to standard error
// too, so that status 2 never stands for a file that was replaced.
int CloseStandardOutput(int status);

#endif

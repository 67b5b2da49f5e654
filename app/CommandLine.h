// The command line: a batch inspection without a window, and --show to see
// what a hardware configuration file holds.
#ifndef VELMORA_APP_COMMANDLINE_H
#define VELMORA_APP_COMMANDLINE_H

#include <iosfwd>

// Exit statuses.
enum {
  ExitWritten = 0,
  ExitInspectionFailed = 1,  // also: --show of a file that does not read
  ExitWriteFailed = 2,
  ExitUsage = 64
};

// Runs the command line; returns the exit status. setlocale must have run so
// that texts convert from and to the terminal's encoding. stdinput serves
// "--description-file -".
int RunCommandLine(int argc, char **argv, std::istream &stdinput, std::ostream &out,
                   std::ostream &err);

#endif

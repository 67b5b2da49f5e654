// The command line's arguments: what they ask for, or why they are refused.
#ifndef VELMORA_APP_CLI_COMMANDLINEOPTIONS_H
#define VELMORA_APP_CLI_COMMANDLINEOPTIONS_H

#include <iosfwd>
#include <string>

// What a command line asks for. The texts are as the terminal sent them;
// converting them is the command's part.
struct CCommandRequest {
  enum EMode { Batch, Show, Probe, Check };
  EMode Mode = Batch;
  std::string Name;
  std::string Output;
  std::string Description;      // --description, or what the file holds
  std::string DescriptionFile;  // --description-file; "-" is standard input
  bool HasDescriptionFile = false;
  std::string File;  // the file --show or --check reads
  bool Json = false;
};

// Parses argv. Returns true when request holds a command to run. Otherwise
// the run ends here with *status: --help and --version print on out
// (ExitWritten); an error in the arguments is printed on err (ExitUsage).
// "--name=" is an empty value, as "--name ''" is.
bool ParseCommandLine(int argc, char **argv, CCommandRequest *request, int *status,
                      std::ostream &out, std::ostream &err);

// --version's line, which needs no locale: it is ASCII.
void PrintVersion(std::ostream &out);

#endif

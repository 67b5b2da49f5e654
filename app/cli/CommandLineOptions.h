// The command line's arguments: what they ask for, or why they are refused.
#ifndef VELMORA_APP_CLI_COMMANDLINEOPTIONS_H
#define VELMORA_APP_CLI_COMMANDLINEOPTIONS_H

#include <string>
#include <vector>

// What a command line asks for. The texts are as the terminal sent them;
// converting them is the command's part.
struct CCommandRequest {
  enum EMode { Batch, Show, Probe, Check, Text, Qr, FromText };
  EMode Mode = Batch;
  std::string Name;
  std::string Output;
  std::string Description;      // --description, or what the file holds
  std::string DescriptionFile;  // --description-file; "-" is standard input
  bool HasDescriptionFile = false;
  std::string File;      // the file --show, --check, --text or --qr reads
  std::string Png;       // --png: where --qr writes its picture; empty for the terminal
  std::string TextForm;  // --from-text: the text form itself, or "-" for standard input
  bool Json = false;
};

// What ParseCommandLine found: a command to run, --help or --version asked
// for (wherever they stand among valid options), or arguments refused.
struct CParseResult {
  enum EOutcome { Run, Help, Version, Refused };
  EOutcome Outcome = Refused;
  CCommandRequest Request;            // with Run: the paths as the system takes them
  std::vector<std::string> Messages;  // with Refused: the lines for standard error
};

// Parses argv; prints nothing. "--name=" is an empty value, as
// "--name ''" is.
CParseResult ParseCommandLine(int argc, char **argv);

// --help's text (UTF-8): a usage line per mode, the options by mode, one
// line each, then the notes and the exit statuses. It ends with an empty
// line.
std::string HelpText();

// --version's line, without its line end: ASCII.
std::string VersionText();

#endif

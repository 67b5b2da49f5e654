/*
 * Turns the parsed arguments into one command and its exit status. Run answers help, version and
 * refused arguments itself and otherwise passes the request to the function for its mode, with the
 * terminal all of them print to. RunCommandLine wraps this so that running out of memory in any
 * command still ends in a message and a status.
 */
#include "app/cli/CommandLine.h"

#include <new>
#include <ostream>
#include <string>

#include "app/cli/BatchCommand.h"
#include "app/cli/CommandLineOptions.h"
#include "app/cli/CheckCommand.h"
#include "app/cli/ProbeCommand.h"
#include "app/cli/QrCommand.h"
#include "app/cli/ShowCommand.h"
#include "app/cli/Terminal.h"
#include "app/cli/TextFormCommand.h"
#include "app/core/Messages.h"

namespace {

int Run(int argc, char **argv, CTerminal &terminal) {
  CParseResult parsed = ParseCommandLine(argc, argv);
  // Refers into parsed, which therefore has to live until the command returns.
  const CCommandRequest &request = parsed.Request;
  switch (parsed.Outcome) {
    case CParseResult::Help: {
      // Printed as every message is, so that its Bulgarian examples show
      // in any terminal.
      std::string help = HelpText();
      // HelpText ends in a line break, while Out is given its lines without one.
      help.pop_back();
      terminal.Out(help);
      return ExitWritten;
    }
    case CParseResult::Version:
      terminal.OutStream() << VersionText() << std::endl;
      return ExitWritten;
    case CParseResult::Refused:
      for (const std::string &line : parsed.Messages) terminal.Err(line);
      return ExitUsage;
    default: break;
  }
  switch (request.Mode) {
    case CCommandRequest::Show: return RunShow(request.File, request.Json, terminal);
    case CCommandRequest::Probe: return RunProbe(request.Json, terminal);
    case CCommandRequest::Check: return RunCheck(request.File, request.Json, terminal);
    case CCommandRequest::Text: return RunText(request.File, request.Json, terminal);
    case CCommandRequest::Qr: return RunQr(request.File, request.Png, terminal);
    case CCommandRequest::FromText: return RunFromText(request.TextForm, request.Output, terminal);
    // Without a query option or --from-text the request is a batch inspection.
    default: return RunBatch(request, terminal);
  }
}

}  // namespace

int RunCommandLine(int argc, char **argv, CTerminal &terminal) {
  try {
    return Run(argc, argv, terminal);
  } catch (const std::bad_alloc &) {
    // What took the memory is gone by now; the message needs little.
    try {
      terminal.Err(MsgOutOfMemory);
    } catch (const std::bad_alloc &) {
      // Reached when Err itself runs out of memory; the text then goes straight to the stream.
      terminal.ErrStream() << MsgOutOfMemory << std::endl;
    }
    return ExitInspectionFailed;
  }
}

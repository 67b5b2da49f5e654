#include "app/cli/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <new>
#include <string>

#include "app/cli/BatchCommand.h"
#include "app/cli/CommandLineOptions.h"
#include "app/cli/MachineCommands.h"
#include "app/cli/Terminal.h"
#include "app/core/Messages.h"
#include "platform/TextCodec.h"

namespace {

int Run(int argc, char **argv, std::ostream &out, std::ostream &err) {
  CCommandRequest request;
  int status = ExitUsage;
  if (!ParseCommandLine(argc, argv, &request, &status, out, err)) return status;
  switch (request.Mode) {
    case CCommandRequest::Show: return RunShow(request.File, request.Json, out, err);
    case CCommandRequest::Probe: return RunProbe(request.Json, out);
    case CCommandRequest::Check: return RunCheck(request.File, request.Json, out, err);
    default: return RunBatch(request, out, err);
  }
}

}  // namespace

int RunCommandLine(int argc, char **argv, std::ostream &out, std::ostream &err) {
  try {
    return Run(argc, argv, out, err);
  } catch (const std::bad_alloc &) {
    // What took the memory is gone by now; the message needs little.
    try {
      Print(err, MsgOutOfMemory);
    } catch (const std::bad_alloc &) {
      err << MsgOutOfMemory << std::endl;
    }
    return ExitInspectionFailed;
  }
}

int CloseStandardOutput(int status) {
  // As GNU tools do: output that did not reach its file is a failure.
  std::cout.flush();
  bool failed = !std::cout;
  int code = errno;
  if (std::fclose(stdout) != 0 && !failed) {
    failed = true;
    code = errno;
  }
  if (!failed) return status;
  bool written = status == ExitWritten && !WrittenMessage().empty();
  try {
    Print(std::cerr, MsgStandardOutputFailed(SystemErrorText(code)));
    if (written) Print(std::cerr, WrittenMessage());
  } catch (const std::bad_alloc &) {
  }
  // The file stands, and only its message was lost. Any other command's
  // answer did not reach its reader, whatever it found.
  return written ? status : ExitWriteFailed;
}

// The batch inspection: the window's workflow with its texts from the
// command line and its messages printed.
#ifndef VELMORA_APP_CLI_BATCHCOMMAND_H
#define VELMORA_APP_CLI_BATCHCOMMAND_H

#include <iosfwd>
#include <string>

struct CCommandRequest;

// Reads the description file, if one is named, converts the texts from the
// terminal's encoding and runs the inspection, writing the file at
// request.Output ("-" is standard output). The success message goes to out,
// or to err when the file's bytes go to standard output; failures to err.
// Returns ExitWritten, ExitUsage, ExitInspectionFailed or ExitWriteFailed.
int RunBatch(const CCommandRequest &request, std::ostream &out, std::ostream &err);

// The success message of a batch run that wrote its file at a path while
// printing to std::cout; empty otherwise. CloseStandardOutput says it again
// when standard output failed.
const std::string &WrittenMessage();

#endif

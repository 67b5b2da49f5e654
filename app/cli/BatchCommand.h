// The batch inspection: the window's workflow with its texts from the
// command line and its messages printed.
#ifndef VELMORA_APP_CLI_BATCHCOMMAND_H
#define VELMORA_APP_CLI_BATCHCOMMAND_H

struct CCommandRequest;
class CTerminal;

// Reads the description file, if one is named, converts the texts from the
// terminal's encoding and runs the inspection, writing the file at
// request.Output ("-" is standard output). The success message goes to the
// terminal's output, or to its error when the file's bytes go to standard
// output; failures to its error. The terminal keeps the success message of
// a file written at a path, for Close to say again when output fails.
// Returns ExitWritten, ExitUsage, ExitInspectionFailed or ExitWriteFailed.
int RunBatch(const CCommandRequest &request, CTerminal &terminal);

#endif

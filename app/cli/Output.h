// What --from-text and --png write: bytes made whole in memory, to a path
// or to a stream that the path names.
#ifndef VELMORA_APP_CLI_OUTPUT_H
#define VELMORA_APP_CLI_OUTPUT_H

#include <string>

#include "base/Status.h"

class CTerminal;

// Writes bytes to target as --output writes a file: where target names a
// stream ("-" is standard output), to that descriptor; else into a new file
// beside it that replaces it once every byte is on disk (ReplaceFile), so a
// failure leaves the target as it was. A failure names target.
CStatus WriteOutput(const std::string &target, const std::string &bytes);

// The line that says target was written: on standard error where target
// names a stream, so that the bytes stand alone there; else on standard
// output, kept as the terminal's written message.
void ReportWritten(CTerminal &terminal, const std::string &target, const std::string &line);

#endif

// --text and --from-text: a hardware configuration file as its text form
// (app/core/TextForm.h) and back, for a machine without network.
#ifndef VELMORA_APP_CLI_TEXTFORMCOMMAND_H
#define VELMORA_APP_CLI_TEXTFORMCOMMAND_H

#include <string>

class CTerminal;

// Prints the text form of a file that --show accepts, on one line (with
// json, TextJson's object). ExitWritten, or ExitInspectionFailed (saying
// why) for a file that does not read or is not one the inspector writes.
int RunText(const std::string &path, bool json, CTerminal &terminal);

// Writes the file whose text form (or address form) text is, "-" reading
// it from standard input, to output as --output writes a file. Only a file
// that --show accepts is written: a damaged or truncated text, or another
// file, is refused with what is wrong, ExitInspectionFailed, and nothing is
// written; a failed write is ExitWriteFailed.
int RunFromText(const std::string &text, const std::string &output, CTerminal &terminal);

#endif

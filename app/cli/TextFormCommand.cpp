/*
 * Converts a configuration file to its text form and back. RunText reads and checks the file
 * before encoding it. RunFromText takes the text from its argument or standard input, decodes it,
 * checks the result as a configuration file and only then writes it, so each refusal comes before
 * the target is touched.
 */
#include "app/cli/TextFormCommand.h"

#include <ostream>
#include <string>
#include <utility>

#include "app/cli/ExitStatus.h"
#include "app/cli/Input.h"
#include "app/cli/JsonOutput.h"
#include "app/cli/Output.h"
#include "app/cli/Terminal.h"
#include "app/core/ConfigurationFile.h"
#include "app/core/Messages.h"
#include "app/core/QrCode.h"
#include "app/core/TextForm.h"
#include "platform/TextCodec.h"

namespace {

// The most --from-text reads from standard input, in MiB: the text form of
// the largest file the reader takes, whose base45 is half as long again.
const uint32_t kTextLimitMiB = (3 * VELMORA_FILE_LIMIT_MIB + 1) / 2 + 1;

}  // namespace

int RunText(const std::string &path, bool json, CTerminal &terminal) {
  std::string bytes;
  CStatus status = ReadConfigurationBytes(path, &bytes);
  if (!status.IsOk()) {
    terminal.Err(InputFailureText(status));
    return ExitInspectionFailed;
  }
  std::string text = EncodeTextForm(bytes);
  if (json) {
    CQrCode code;
    // A file that gets no QR code still has a text form, so the failure becomes version 0 in the
    // JSON instead of an error.
    int version = MakeFileQrCode(bytes, &code).IsOk() ? code.Version() : 0;
    terminal.OutStream() << TextJson(text, version, bytes.size()) << std::endl;
    return ExitWritten;
  }
  terminal.Out(text);
  return ExitWritten;
}

int RunFromText(const std::string &text, const std::string &output, CTerminal &terminal) {
  std::string given;
  if (text == "-") {
    CStatus status = ReadInput("-", kTextLimitMiB, &given);
    if (!status.IsOk()) {
      terminal.Err(MsgCannotRead(Quoted("-"), ReasonText(status)));
      return ExitInspectionFailed;
    }
  }
  std::string file;
  CStatus status = DecodeTextForm(text == "-" ? given : text, &file);
  // Swapping with a temporary releases the buffer, which clear() need not do, before the decoded
  // file is parsed and written.
  std::string().swap(given);
  if (!status.IsOk()) {
    terminal.Err(MsgTextFormUnreadable(status.Reason()));
    return ExitInspectionFailed;
  }
  CConfigurationSummary summary;
  // Text that decodes may still hold some other file; the summary is filled only for this check
  // and is not used afterwards.
  status = ReadConfigurationFile(file, &summary);
  if (!status.IsOk()) {
    terminal.Err(MsgTextFormNotConfiguration(status.Reason()));
    return ExitInspectionFailed;
  }
  terminal.OutStream().flush();  // before the file's bytes, when they go to standard output
  status = WriteOutput(output, file);
  if (!status.IsOk()) {
    terminal.Err(MsgWriteFailed);
    terminal.Err(Visible(MsgFileError(status)));
    return ExitWriteFailed;
  }
  ReportWritten(terminal, output, MsgTextFormWritten(Quoted(PathText(output)), file.size()));
  return ExitWritten;
}

#include "app/cli/ShowCommand.h"

#include <ostream>
#include <string>

#include "app/cli/ExitStatus.h"
#include "app/cli/Input.h"
#include "app/cli/JsonOutput.h"
#include "app/cli/Terminal.h"
#include "app/core/ConfigurationFile.h"
#include "app/core/Messages.h"
#include "platform/TextCodec.h"

namespace {

// The description as --show prints it: a line of the file on each line,
// the later ones indented by the label's width, so that none can pass for
// a line of the program's.
std::string DescriptionText(const std::string &utf8) {
  std::string label = MsgShowDescription("");
  size_t width = 0;
  for (char c : label) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (utf8.find("\r\n") == std::string::npos) return Visible(utf8);
  std::string text;
  for (size_t start = 0;;) {
    size_t end = utf8.find("\r\n", start);
    text += Visible(utf8.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return text;
    text += "\n" + std::string(width, ' ');
    start = end + 2;
  }
}

}  // namespace

int RunShow(const std::string &path, bool json, CTerminal &terminal) {
  CConfigurationSummary summary;
  CStatus status = ReadConfigurationInput(path, &summary, nullptr);
  if (!status.IsOk()) {
    terminal.Err(InputFailureText(status));
    return ExitInspectionFailed;
  }
  if (json) {
    terminal.OutStream() << ShowJson(path, PathText(path), FileTextToUtf8(summary.Name),
                                     FileTextToUtf8(summary.Description), summary.HardwareBytes)
                         << std::endl;
    return ExitWritten;
  }
  terminal.Out(MsgShowFile(Visible(PathText(path))));
  terminal.Out(MsgShowName(Visible(FileTextToUtf8(summary.Name))));
  // A large description is held once or twice at a time on its way out,
  // not once for each step.
  std::string description = FileTextToUtf8(summary.Description);
  std::string().swap(summary.Description);
  description = DescriptionText(description);
  std::string line = MsgShowDescription(description);
  std::string().swap(description);
  terminal.Out(line);
  terminal.Out(MsgShowHardware(summary.HardwareBytes));
  return ExitWritten;
}

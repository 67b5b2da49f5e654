#include "app/cli/BatchCommand.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/CommandLineOptions.h"
#include "app/cli/ExitStatus.h"
#include "app/cli/Input.h"
#include "app/cli/Terminal.h"
#include "app/core/InspectionWorkflow.h"
#include "app/core/Messages.h"
#include "platform/Platform.h"
#include "platform/TextCodec.h"

namespace {

// Lone LF line breaks become CR LF, as the window's memo joins its lines.
std::string ToCrLf(const std::string &text) {
  std::string result;
  result.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) result += '\r';
    result += text[i];
  }
  return result;
}

// The workflow's user interface on the command line: the texts come from
// the arguments, the file name is taken as given, messages are kept for the
// caller to print on stdout or stderr.
class CBatchUi : public CInspectionUi {
 public:
  CBatchUi(const std::string &name, std::string &&description, const std::string &file)
      : m_Name(name), m_Description(std::move(description)), m_File(file) {}
  std::string GetNameText() override { return m_Name; }
  // Handed over: the workflow asks once, and a large description is then
  // held by one of the two.
  std::string GetDescriptionText() override { return std::move(m_Description); }
  bool ExecuteSaveDialog() override { return true; }
  std::string GetFileName() override { return m_File; }
  void ShowMessage(const std::string &text) override { m_Messages.push_back(text); }
  void Close() override {}
  const std::vector<std::string> &Messages() const { return m_Messages; }

 private:
  std::string m_Name, m_Description, m_File;
  std::vector<std::string> m_Messages;
};

// Reads the description file; on failure prints why and returns false.
bool ReadDescription(const std::string &path, std::string *description, CTerminal &terminal) {
  CStatus status = ReadInput(path, VELMORA_DESCRIPTION_LIMIT_MIB, description);
  if (status.IsOk() && description->find('\0') != std::string::npos)
    status = CStatus::Refusal(path, MsgNulByte);
  if (!status.IsOk()) {
    std::string reason = ReasonText(status);
    terminal.Err(path == "-" ? MsgStandardInputUnreadable(reason)
                             : MsgDescriptionUnreadable(Quoted(path), reason));
    return false;
  }
  return true;
}

// The name and description in UTF-8; on failure prints why and gives the
// status.
bool TextsInUtf8(const std::string &name, const std::string &description, bool fromFile,
                 std::string *nameUtf8, std::string *descriptionUtf8, int *status,
                 CTerminal &terminal) {
  // A description file is in the terminal's encoding (the ANSI code page on
  // Windows), as a text editor saves it; the arguments are as they came.
  bool described = fromFile ? LocaleToUtf8(description, descriptionUtf8)
                            : ArgumentToUtf8(description, descriptionUtf8);
  if (!ArgumentToUtf8(name, nameUtf8) || !described) {
    std::string codeset = MissingTerminalConversion();
    const char *own = OwnCodesetsOnly();
    terminal.Err(codeset.empty()  ? std::string(MsgNotTerminalEncoding)
                 : own != nullptr ? MsgCodesetNotConverted(codeset, own)
                                  : MsgNoTerminalConversion(codeset));
    *status = codeset.empty() ? ExitUsage : ExitInspectionFailed;
    return false;
  }
  // What Windows Notepad puts before UTF-8 text.
  if (fromFile && descriptionUtf8->compare(0, 3, "\xEF\xBB\xBF") == 0) descriptionUtf8->erase(0, 3);
  return true;
}

int StatusOf(EInspectionResult result) {
  switch (result) {
    case InspectionWritten: return ExitWritten;
    case InspectionSealFailed: return ExitInspectionFailed;
    case InspectionOutOfMemory: return ExitInspectionFailed;
    case InspectionWriteFailed: return ExitWriteFailed;
    default: return ExitUsage;
  }
}

}  // namespace

int RunBatch(const CCommandRequest &request, CTerminal &terminal) {
  std::string fileText;
  if (request.HasDescriptionFile && !ReadDescription(request.DescriptionFile, &fileText, terminal))
    return ExitUsage;
  const std::string &description = request.HasDescriptionFile ? fileText : request.Description;
  std::string nameUtf8, descriptionUtf8;
  int status = ExitUsage;
  if (!TextsInUtf8(request.Name, description, request.HasDescriptionFile, &nameUtf8,
                   &descriptionUtf8, &status, terminal))
    return status;
  // Each text is held once on the way: the file's bytes, then the UTF-8,
  // then the CR LF text.
  std::string().swap(fileText);
  std::string crlf = ToCrLf(descriptionUtf8);
  std::string().swap(descriptionUtf8);

  CBatchUi ui(nameUtf8, std::move(crlf), request.Output);
  terminal.OutStream().flush();  // before the file's bytes, when they go to standard output
  EInspectionResult result = RunInspectionReportingMemory(&ui);
  // The bytes of "--output -" stand alone on standard output.
  int stream = CPlatform::Current()->StreamDescriptor(request.Output.c_str());
  bool toErr = result != InspectionWritten || stream == 1;
  for (const std::string &message : ui.Messages()) {
    // A warning under the success message goes with the errors. The line
    // under a failure may name the path, which is shown on that one line.
    size_t lineEnd = message.find('\n');
    std::string line = message.substr(0, lineEnd);
    if (toErr) {
      terminal.Err(line);
    } else {
      terminal.Out(line);
      if (stream < 0) terminal.SetWrittenMessage(line);
    }
    if (lineEnd != std::string::npos) terminal.Err(Visible(message.substr(lineEnd + 1)));
  }
  return StatusOf(result);
}

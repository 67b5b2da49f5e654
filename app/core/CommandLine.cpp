#include "app/core/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <iostream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/core/CommandLineText.h"
#include "app/core/InspectionWorkflow.h"
#include "app/core/MachineCommands.h"
#include "app/core/Messages.h"
#include "app/core/TextCodec.h"
#include "platform/Platform.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace {

// The success message of a run that replaced or created its file, for
// CloseStandardOutput to say again if standard output failed.
std::string g_WrittenMessage;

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
  CBatchUi(const std::string &name, const std::string &description, const std::string &file)
      : m_Name(name), m_Description(description), m_File(file) {}
  std::string GetNameText() override { return m_Name; }
  std::string GetDescriptionText() override { return m_Description; }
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
bool ReadDescription(const std::string &path, std::string *description, std::ostream &err) {
  CStatus status = ReadInput(path, VELMORA_DESCRIPTION_LIMIT_MIB, description);
  if (status.IsOk() && description->find('\0') != std::string::npos)
    status = CStatus::Refusal(path, MsgNulByte);
  if (!status.IsOk()) {
    std::string reason = ReasonText(status);
    Print(err, path == "-" ? MsgStandardInputUnreadable(reason)
                           : MsgDescriptionUnreadable(Quoted(path), reason));
    return false;
  }
  return true;
}

// --help in the shape of a GNU tool's: a usage line per mode, then the
// options by mode, one line each, then the notes and the exit statuses.
std::string HelpText() {
  struct Line {
    const char *option, *help;
  };
  struct Group {
    const char *title;
    std::vector<Line> lines;
  };
  const Group groups[] = {
      {HelpGroupWrite,
       {{"--name NAME", HelpName},
        {"--output FILE", HelpOutput},
        {"--description TEXT", HelpDescription},
        {"--description-file FILE", HelpDescriptionFile}}},
      {HelpGroupRead,
       {{"--show FILE", HelpShow},
        {"--probe", HelpProbe},
        {"--check FILE", HelpCheck},
        {"--json", HelpJson}}},
      {HelpGroupOther, {{"-h, --help", HelpHelp}, {"--version", HelpVersion}}},
  };
  std::string text = std::string(HelpUsage) + "\n" + HelpSummary + "\n";
  for (const Group &group : groups) {
    text += std::string("\n") + group.title + "\n";
    for (const Line &line : group.lines) {
      std::string option = line.option[1] == '-' ? std::string("      ") + line.option
                                                 : std::string("  ") + line.option;
      option.resize(option.size() < 31 ? 31 : option.size() + 1, ' ');
      text += option + line.help + "\n";
    }
  }
  return text + "\n" + HelpFooter + "\n";
}

int Run(int argc, char **argv, std::ostream &out, std::ostream &err) {
  CLI::App app(HelpSummary, "velmora-inspector");
  std::string name, output, description, descriptionFile, show;
  CLI::Option *nameOption = app.add_option("--name", name, HelpName)->type_name("NAME");
  CLI::Option *outputOption = app.add_option("--output", output, HelpOutput)->type_name("FILE");
  CLI::Option *textOption =
      app.add_option("--description", description, HelpDescription)->type_name("TEXT");
  CLI::Option *fileOption =
      app.add_option("--description-file", descriptionFile, HelpDescriptionFile)->type_name("FILE");
  CLI::Option *showOption = app.add_option("--show", show, HelpShow)->type_name("FILE");
  std::string check;
  bool json = false;
  CLI::Option *probeOption = app.add_flag("--probe", HelpProbe);
  CLI::Option *checkOption = app.add_option("--check", check, HelpCheck)->type_name("FILE");
  CLI::Option *jsonOption = app.add_flag("--json", json, HelpJson);
  textOption->excludes(fileOption);
  for (CLI::Option *query : {showOption, probeOption, checkOption}) {
    query->excludes(nameOption)->excludes(outputOption)->excludes(textOption)->excludes(fileOption);
    for (CLI::Option *other : {showOption, probeOption, checkOption})
      if (other != query) query->excludes(other);
  }
  nameOption->needs(outputOption);
  outputOption->needs(nameOption);
  app.set_version_flag("--version", std::string("velmora-inspector ") + VELMORA_VERSION);
  app.footer(HelpFooter);

  // "--name=" is an empty name, as "--name ''" is, not a missing one.
  std::vector<std::string> args;
  for (int i = argc - 1; i > 0; i--) {
    std::string arg = argv[i];
    bool emptyValue = arg.size() > 3 && arg.compare(0, 2, "--") == 0 && arg.back() == '=' &&
                      arg.find('=') == arg.size() - 1;
    args.push_back(emptyValue ? std::string() : arg);
    if (emptyValue) args.push_back(arg.substr(0, arg.size() - 1));
  }
  try {
    app.parse(args);
  } catch (const CLI::CallForHelp &) {
    out << HelpText();
    return ExitWritten;
  } catch (const CLI::CallForVersion &) {
    out << "velmora-inspector " << VELMORA_VERSION << std::endl;
    return ExitWritten;
  } catch (const CLI::ParseError &e) {
    // The message may quote an argument: shown safe, like every path.
    Print(err, "velmora-inspector: " + Visible(PathText(e.what())));
    Print(err, UsageTryHelp);
    return ExitUsage;
  }

  if (jsonOption->count() > 0 &&
      showOption->count() + probeOption->count() + checkOption->count() == 0) {
    err << UsageJsonAlone << "\n" << UsageTryHelp << std::endl;
    return ExitUsage;
  }
  if (outputOption->count() > 0 && output.empty()) {
    err << UsageOutputEmpty << "\n" << UsageTryHelp << std::endl;
    return ExitUsage;
  }
  if (showOption->count() > 0) return RunShow(show, json, out, err);
  if (probeOption->count() > 0) return RunProbe(json, out);
  if (checkOption->count() > 0) return RunCheck(check, json, out, err);
  if (nameOption->count() == 0) {
    err << UsageNameAndOutput << "\n" << UsageTryHelp << std::endl;
    return ExitUsage;
  }
  if (fileOption->count() > 0 && !ReadDescription(descriptionFile, &description, err))
    return ExitUsage;

  std::string nameUtf8, descriptionUtf8;
  if (!LocaleToUtf8(name, &nameUtf8) || !LocaleToUtf8(description, &descriptionUtf8)) {
    std::string codeset = MissingTerminalConversion();
    Print(err,
          codeset.empty() ? std::string(MsgNotTerminalEncoding) : MsgNoTerminalConversion(codeset));
    return codeset.empty() ? ExitUsage : ExitInspectionFailed;
  }
  // What Windows Notepad puts before UTF-8 text.
  if (fileOption->count() > 0 && descriptionUtf8.compare(0, 3, "\xEF\xBB\xBF") == 0)
    descriptionUtf8.erase(0, 3);

  CBatchUi ui(nameUtf8, ToCrLf(descriptionUtf8), output);
  out.flush();  // before the file's bytes, when they go to standard output
  EInspectionResult result = RunInspectionReportingMemory(&ui);
  // The bytes of "--output -" stand alone on standard output.
  int stream = CPlatform::Current()->StreamDescriptor(output.c_str());
  bool toErr = result != InspectionWritten || stream == 1;
  for (const std::string &message : ui.Messages()) {
    // A warning under the success message goes with the errors. The line
    // under a failure may name the path, which is shown on that one line.
    size_t lineEnd = message.find('\n');
    Print(toErr ? err : out, message.substr(0, lineEnd));
    if (!toErr && stream < 0 && &out == &std::cout) g_WrittenMessage = message.substr(0, lineEnd);
    if (lineEnd != std::string::npos) Print(err, Visible(message.substr(lineEnd + 1)));
  }
  switch (result) {
    case InspectionWritten: return ExitWritten;
    case InspectionSealFailed: return ExitInspectionFailed;
    case InspectionOutOfMemory: return ExitInspectionFailed;
    case InspectionWriteFailed: return ExitWriteFailed;
    default: return ExitUsage;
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
  bool written = status == ExitWritten && !g_WrittenMessage.empty();
  try {
    Print(std::cerr, MsgStandardOutputFailed(SystemErrorText(code)));
    if (written) Print(std::cerr, g_WrittenMessage);
  } catch (const std::bad_alloc &) {
  }
  // The file stands, and only its message was lost. Any other command's
  // answer did not reach its reader, whatever it found.
  return written ? status : ExitWriteFailed;
}

/*
 * Parses the arguments with CLI11 and then either prints what an existing file holds or runs the
 * inspection workflow without a window. RunCommandLine settles help, version and usage errors
 * first and hands --show to Show. Otherwise it collects the name and description, turns them into
 * UTF-8 and gives them to a CBatchUi, from which RunInspection fetches its texts. That object
 * stores the workflow's messages, and they are printed once the result is known, because the
 * result decides the stream as well as the exit status.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "app/ConfigurationFile.h"
#include "app/InspectionWorkflow.h"
#include "app/Messages.h"
#include "app/TextCodec.h"
#include "base/BasicStream.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace {

// Lone LF line breaks become CR LF, as the window's memo joins its lines.
std::string ToCrLf(const std::string &text) {
  std::string result;
  // The extra sixteenth leaves room for the added CRs; a text with more line breaks than that only
  // costs a reallocation.
  result.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); i++) {
    // An LF that already follows a CR is left alone, so "a\nb\r\n" becomes "a\r\nb\r\n". The test
    // for i == 0 must come first, as it keeps text[i - 1] inside the string.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) result += '\r';
    result += text[i];
  }
  return result;
}

bool ReadAll(std::istream &in, std::string *text) {
  std::ostringstream buffer;
  // For an empty source this insertion sets failbit on buffer, not on in, so an empty file counts
  // as read and gives an empty text.
  buffer << in.rdbuf();
  *text = buffer.str();
  return !in.bad();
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
  // Answers as if the user had confirmed the dialog; the path then comes from GetFileName.
  bool ExecuteSaveDialog() override { return true; }
  std::string GetFileName() override { return m_File; }
  void ShowMessage(const std::string &text) override { m_Messages.push_back(text); }
  void Close() override {}
  const std::vector<std::string> &Messages() const { return m_Messages; }

 private:
  std::string m_Name, m_Description, m_File;
  std::vector<std::string> m_Messages;
};

void Print(std::ostream &stream, const std::string &utf8) {
  stream << Utf8ToLocale(utf8) << std::endl;
}

// Drops a CR only where an LF follows, so the file's "a\r\nb" prints as "a\nb" while a CR standing
// alone is kept.
std::string DisplayText(const std::string &windows1251) {
  std::string utf8 = FileTextToUtf8(windows1251), result;
  for (size_t i = 0; i < utf8.size(); i++)
    if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')) result += utf8[i];
  return result;
}

int Show(const std::string &path, std::ostream &out, std::ostream &err) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  // A stream that did not open is refused before ReadAll touches it.
  if (!in || !ReadAll(in, &bytes)) {
    Print(err, "Файлът „" + path + "“ не може да бъде прочетен.");
    return ExitInspectionFailed;
  }
  CConfigurationSummary summary;
  if (!ReadConfigurationFile(bytes, &summary)) {
    Print(err, "Файлът „" + path +
                   "“ не е пълен файл с хардуерна конфигурация: очакват се точно "
                   "записите MachineName, MachineDescr и Hardware.");
    return ExitInspectionFailed;
  }
  Print(out, "Файл: " + path);
  Print(out, "Име на компютъра: " + DisplayText(summary.Name));
  Print(out, "Описание: " + DisplayText(summary.Description));
  Print(out, "Хардуерна информация: " + std::to_string(summary.HardwareBytes) +
                 " байта, запечатани (съдържанието им се чете само от Велмора)");
  return ExitWritten;
}

const char kFooter[] =
    "With no option the window opens.\n"
    "\n"
    "Exit status:\n"
    "  0   the file was written (or, with --show, read)\n"
    "  1   the hardware could not be inspected or sealed, the seal key is\n"
    "      missing or invalid, or the file given to --show does not read\n"
    "  2   the file could not be written\n"
    "  64  usage error: unknown option, missing value, empty name, a character\n"
    "      that Windows-1251 cannot hold, an unreadable description file\n"
    "\n"
    "Environment:\n"
    "  HARDWARE_SEAL_KEY  the seal key of this deployment (15 letters and\n"
    "                     digits); overrides the key built into the program\n";

}  // namespace

int RunCommandLine(int argc, char **argv, std::istream &stdinput, std::ostream &out,
                   std::ostream &err) {
  CLI::App app("Velmora hardware inspector: writes the hardware configuration file\n"
               "(*.si) that a Velmora licence is issued for.",
               "velmora-inspector");
  std::string name, output, description, descriptionFile, show;
  CLI::Option *nameOption = app.add_option("--name", name, "computer name, as the licence shows it")->type_name("NAME");
  CLI::Option *outputOption = app.add_option("--output", output, "the hardware configuration file to write")->type_name("FILE");
  CLI::Option *textOption = app.add_option("--description", description, "description of the computer")->type_name("TEXT");
  CLI::Option *fileOption =
      app.add_option("--description-file", descriptionFile, "read the description from FILE (- for standard input)")
          ->type_name("FILE");
  CLI::Option *showOption = app.add_option("--show", show, "print what a hardware configuration file holds")
          ->type_name("FILE");
  // CLI11 checks these relations while parsing and throws a ParseError when one is broken, so the
  // code after the parse can rely on them. An exclusion works in both directions, but needs()
  // works in one only, which is why --name and --output each name the other.
  textOption->excludes(fileOption);
  showOption->excludes(nameOption)->excludes(outputOption)->excludes(textOption)->excludes(fileOption);
  nameOption->needs(outputOption);
  outputOption->needs(nameOption);
  app.set_version_flag("--version", std::string("velmora-inspector ") + VELMORA_VERSION);
  app.footer(kFooter);

  try {
    // CLI11 reports help and version by throwing too. Both exception types derive from ParseError,
    // so their handlers must stand before the general one, or --help would end as a usage error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &) {
    out << app.help();
    return ExitWritten;
  } catch (const CLI::CallForVersion &) {
    out << "velmora-inspector " << VELMORA_VERSION << std::endl;
    return ExitWritten;
  } catch (const CLI::ParseError &e) {
    err << "velmora-inspector: " << e.what() << "\n"
        << "Try 'velmora-inspector --help' for more information." << std::endl;
    return ExitUsage;
  }

  // The count catches --show given with an empty value: it goes to Show and fails there as an
  // unreadable file, instead of falling through to an inspection.
  if (!show.empty() || showOption->count() > 0) return Show(show, out, err);
  // Testing --name alone is enough, since --output without --name has already failed in the parse.
  if (nameOption->count() == 0) {
    err << "velmora-inspector: --name and --output are needed (or --show FILE)\n"
        << "Try 'velmora-inspector --help' for more information." << std::endl;
    return ExitUsage;
  }
  // The two description options exclude each other, so description is still empty here and ReadAll
  // overwrites nothing the user typed.
  if (fileOption->count() > 0) {
    bool ok;
    if (descriptionFile == "-") {
      ok = ReadAll(stdinput, &description);
    } else {
      std::ifstream in(descriptionFile, std::ios::binary);
      ok = in && ReadAll(in, &description);
    }
    if (!ok) {
      Print(err, "Файлът с описанието „" + descriptionFile + "“ не може да бъде прочетен.");
      return ExitUsage;
    }
  }

  std::string nameUtf8, descriptionUtf8;
  // Both texts must be UTF-8 before the workflow sees them; one that does not convert ends the run
  // before any inspection starts.
  if (!LocaleToUtf8(name, &nameUtf8) || !LocaleToUtf8(description, &descriptionUtf8)) {
    Print(err, "Името или описанието не са в кодировката на терминала.");
    return ExitUsage;
  }

  CBatchUi ui(nameUtf8, ToCrLf(descriptionUtf8), output);
  EInspectionResult result;
  // Both exception types mean exhausted memory here and give the same message and status. Messages
  // already collected in ui are not printed on this path.
  try {
    result = RunInspection(&ui);
  } catch (const EBasicStream &) {
    Print(err, MsgOutOfMemory);
    return ExitInspectionFailed;
  } catch (const std::bad_alloc &) {
    Print(err, MsgOutOfMemory);
    return ExitInspectionFailed;
  }
  // On success the messages go to standard output; with any other result they all go to the error
  // stream.
  for (const std::string &message : ui.Messages())
    Print(result == InspectionWritten ? out : err, message);
  // Results without a case of their own count as usage errors, status 64.
  switch (result) {
    case InspectionWritten: return ExitWritten;
    case InspectionSealFailed: return ExitInspectionFailed;
    case InspectionWriteFailed: return ExitWriteFailed;
    default: return ExitUsage;
  }
}

#include "app/cli/CommandLineOptions.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <utility>
#include <vector>

#include "app/cli/ExitStatus.h"
#include "app/cli/Terminal.h"
#include "app/core/Messages.h"
#include "app/core/QrCode.h"
#include "platform/TextCodec.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace {

// --help's table of the exit statuses, made from their one table.
const char kExitStatusTable[] =
#include "app/cli/ExitStatusHelp.inc"
    ;

// The arguments as CLI11 takes them: last first, and "--opt=" split into
// the option and an empty value, which CLI11 would otherwise take as no
// value at all.
std::vector<std::string> ReversedArguments(int argc, char **argv) {
  std::vector<std::string> args;
  for (int i = argc - 1; i > 0; i--) {
    std::string arg = argv[i];
    bool emptyValue = arg.size() > 3 && arg.compare(0, 2, "--") == 0 && arg.back() == '=' &&
                      arg.find('=') == arg.size() - 1;
    args.push_back(emptyValue ? std::string() : arg);
    if (emptyValue) args.push_back(arg.substr(0, arg.size() - 1));
  }
  return args;
}

// The options, in --help's order. Each row gives CLI11 its declaration and
// --help its line.
enum EOption {
  OptName,
  OptOutput,
  OptDescription,
  OptDescriptionFile,
  OptShow,
  OptProbe,
  OptCheck,
  OptJson,
  OptText,
  OptQr,
  OptPng,
  OptFromText,
  OptHelp,
  OptVersion,
  kOptionCount
};

struct COptionRow {
  EOption id;
  const char *group;  // the title of its group in --help
  const char *names;  // as CLI11 takes them: "--name", "-h,--help"
  const char *value;  // the value's name; none for a flag
  const char *help;
};

const COptionRow kOptions[] = {
    {OptName, HelpGroupWrite, "--name", "NAME", HelpName},
    {OptOutput, HelpGroupWrite, "--output", "FILE", HelpOutput},
    {OptDescription, HelpGroupWrite, "--description", "TEXT", HelpDescription},
    {OptDescriptionFile, HelpGroupWrite, "--description-file", "FILE", HelpDescriptionFile},
    {OptShow, HelpGroupRead, "--show", "FILE", HelpShow},
    {OptProbe, HelpGroupRead, "--probe", nullptr, HelpProbe},
    {OptCheck, HelpGroupRead, "--check", "FILE", HelpCheck},
    {OptJson, HelpGroupRead, "--json", nullptr, HelpJson},
    {OptText, HelpGroupOffline, "--text", "FILE", HelpTextForm},
    {OptQr, HelpGroupOffline, "--qr", "FILE", HelpQr},
    {OptPng, HelpGroupOffline, "--png", "FILE", HelpPng},
    {OptFromText, HelpGroupOffline, "--from-text", "TEXT", HelpFromText},
    {OptHelp, HelpGroupOther, "-h,--help", nullptr, HelpHelp},
    {OptVersion, HelpGroupOther, "--version", nullptr, HelpVersion},
};

// An option's line in --help: "-h, --help" two columns in, a long option
// alone six, so that the long names line up; the help from column 32.
std::string HelpLine(const COptionRow &row) {
  std::string option = row.names[1] == '-' ? "      " : "  ";
  for (const char *c = row.names; *c != '\0'; c++)
    option += *c == ',' ? std::string(", ") : std::string(1, *c);
  if (row.value != nullptr) option += std::string(" ") + row.value;
  option.resize(option.size() < 31 ? 31 : option.size() + 1, ' ');
  return option + row.help + "\n";
}

// The table's declarations in app; options[id] is each one, values[id] the
// value of each that takes one. --json stays a switch of CLI11's bool flag
// ("--json=false" turns it off); --probe is counted.
void Declare(CLI::App *app, CLI::Option *options[], std::string values[], bool *json) {
  for (const COptionRow &row : kOptions) {
    CLI::Option *option = nullptr;
    if (row.id == OptHelp)
      option = app->set_help_flag(row.names, row.help);
    else if (row.id == OptVersion)
      option = app->set_version_flag(row.names, VersionText(), row.help);
    else if (row.id == OptJson)
      option = app->add_flag(row.names, *json, row.help);
    else if (row.value == nullptr)
      option = app->add_flag(row.names, row.help);
    else
      option = app->add_option(row.names, values[row.id], row.help)->type_name(row.value);
    options[row.id] = option;
  }
}

// Each path of the request as the system's file calls take it; a path they
// cannot take is refused, naming it.
bool SystemPaths(CParseResult *result) {
  CCommandRequest &r = result->Request;
  for (std::string *path : {&r.Output, &r.DescriptionFile, &r.File, &r.Png}) {
    std::string system, refused;
    uint32_t code = 0;
    if (ArgumentToPath(*path, &system, &refused, &code)) {
      path->swap(system);
      continue;
    }
    result->Messages.push_back(
        "velmora-inspector: " +
        MsgPathCharacterRefused("„" + Visible(ArgumentText(*path)) + "“", refused, code));
    return false;
  }
  return true;
}

CParseResult Answer(CParseResult::EOutcome outcome) {
  CParseResult result;
  result.Outcome = outcome;
  return result;
}

CParseResult UsageError(CParseResult &&result, const std::string &message) {
  result.Outcome = CParseResult::Refused;
  result.Messages = {message, UsageTryHelp};
  return std::move(result);
}

}  // namespace

std::string HelpText() {
  std::string text = std::string(HelpUsage) + "\n" + HelpSummary + "\n";
  const char *group = nullptr;
  for (const COptionRow &row : kOptions) {
    if (row.group != group) text += std::string("\n") + row.group + "\n";
    group = row.group;
    text += HelpLine(row);
  }
  return text + "\n" + HelpNotes + kExitStatusTable + "\n" + HelpEnvironment + "\n";
}

std::string VersionText() { return std::string("velmora-inspector ") + VELMORA_VERSION; }

CParseResult ParseCommandLine(int argc, char **argv) {
  CParseResult result;
  CCommandRequest &r = result.Request;
  CLI::App app(HelpSummary, "velmora-inspector");
  CLI::Option *options[kOptionCount];
  std::string values[kOptionCount];
  Declare(&app, options, values, &r.Json);
  CLI::Option *show = options[OptShow], *probe = options[OptProbe], *check = options[OptCheck];
  CLI::Option *name = options[OptName], *output = options[OptOutput];
  CLI::Option *text = options[OptDescription], *file = options[OptDescriptionFile];
  CLI::Option *textForm = options[OptText], *qr = options[OptQr], *png = options[OptPng];
  CLI::Option *fromText = options[OptFromText];
  text->excludes(file);
  const std::vector<CLI::Option *> queries = {show, probe, check, textForm, qr, fromText};
  for (CLI::Option *query : queries) {
    query->excludes(name)->excludes(text)->excludes(file);
    if (query != fromText) query->excludes(output);
    for (CLI::Option *other : queries)
      if (other != query) query->excludes(other);
  }
  name->needs(output);
  // (In a program without QR codes both are refused as such, below.)
  if (QrCodeAvailable()) png->needs(qr);
  fromText->needs(output);

  // CLI11 finds --help and --version wherever they stand among valid
  // arguments, and answers by throwing; the answer is the caller's.
  std::vector<std::string> args = ReversedArguments(argc, argv);
  try {
    app.parse(args);
  } catch (const CLI::CallForHelp &) {
    return Answer(CParseResult::Help);
  } catch (const CLI::CallForVersion &) {
    return Answer(CParseResult::Version);
  } catch (const CLI::ParseError &e) {
    // The message may quote an argument: shown safe, like every path.
    return UsageError(std::move(result), "velmora-inspector: " + Visible(ArgumentText(e.what())));
  }

  bool json = show->count() + probe->count() + check->count() + textForm->count() > 0;
  if (options[OptJson]->count() > 0 && !json) return UsageError(std::move(result), UsageJsonAlone);
  if (qr->count() + png->count() > 0 && !QrCodeAvailable())
    return UsageError(std::move(result), UsageQrNotInThisProgram);
  if (output->count() > 0 && name->count() + fromText->count() == 0)
    return UsageError(std::move(result), "velmora-inspector: --output requires --name");
  r.Name = values[OptName];
  r.Output = values[OptOutput];
  r.Description = values[OptDescription];
  r.DescriptionFile = values[OptDescriptionFile];
  if (output->count() > 0 && r.Output.empty())
    return UsageError(std::move(result), UsageOutputEmpty);
  if (png->count() > 0 && values[OptPng].empty())
    return UsageError(std::move(result), UsagePngEmpty);
  r.HasDescriptionFile = file->count() > 0;
  const std::pair<CLI::Option *, CCommandRequest::EMode> modes[] = {
      {show, CCommandRequest::Show},   {probe, CCommandRequest::Probe},
      {check, CCommandRequest::Check}, {textForm, CCommandRequest::Text},
      {qr, CCommandRequest::Qr},       {fromText, CCommandRequest::FromText}};
  bool asked = false;
  for (const auto &mode : modes) {
    if (mode.first->count() == 0) continue;
    r.Mode = mode.second;
    asked = true;
  }
  if (r.Mode == CCommandRequest::Show) r.File = values[OptShow];
  if (r.Mode == CCommandRequest::Check) r.File = values[OptCheck];
  if (r.Mode == CCommandRequest::Text) r.File = values[OptText];
  if (r.Mode == CCommandRequest::Qr) r.File = values[OptQr];
  r.Png = values[OptPng];
  r.TextForm = values[OptFromText];
  if (!asked && name->count() == 0) return UsageError(std::move(result), UsageNameAndOutput);
  result.Outcome = SystemPaths(&result) ? CParseResult::Run : CParseResult::Refused;
  return result;
}

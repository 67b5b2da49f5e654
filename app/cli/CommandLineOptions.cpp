#include "app/cli/CommandLineOptions.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <iostream>
#include <vector>

#include "app/cli/ExitStatus.h"
#include "app/cli/Terminal.h"
#include "app/core/Messages.h"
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

// Each path of the request as the system's file calls take it; a path they
// cannot take is refused, naming it.
bool SystemPaths(CParseResult *result) {
  CCommandRequest &r = result->Request;
  for (std::string *path : {&r.Output, &r.DescriptionFile, &r.File}) {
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
  return text + "\n" + HelpNotes + kExitStatusTable + "\n" + HelpEnvironment + "\n";
}

std::string VersionText() { return std::string("velmora-inspector ") + VELMORA_VERSION; }

CParseResult ParseCommandLine(int argc, char **argv) {
  // Asked alone, --help and --version are answered before the parser is
  // built: CLI11 answers them by throwing, which costs a run more than the
  // rest of the start. Anything beside them is CLI11's to judge.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    return Answer(CParseResult::Help);
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return Answer(CParseResult::Version);
  CParseResult result;
  CCommandRequest &r = result.Request;
  CLI::App app(HelpSummary, "velmora-inspector");
  CLI::Option *nameOption = app.add_option("--name", r.Name, HelpName)->type_name("NAME");
  CLI::Option *outputOption = app.add_option("--output", r.Output, HelpOutput)->type_name("FILE");
  CLI::Option *textOption =
      app.add_option("--description", r.Description, HelpDescription)->type_name("TEXT");
  CLI::Option *fileOption =
      app.add_option("--description-file", r.DescriptionFile, HelpDescriptionFile)
          ->type_name("FILE");
  std::string show, check;
  CLI::Option *showOption = app.add_option("--show", show, HelpShow)->type_name("FILE");
  CLI::Option *probeOption = app.add_flag("--probe", HelpProbe);
  CLI::Option *checkOption = app.add_option("--check", check, HelpCheck)->type_name("FILE");
  CLI::Option *jsonOption = app.add_flag("--json", r.Json, HelpJson);
  textOption->excludes(fileOption);
  for (CLI::Option *query : {showOption, probeOption, checkOption}) {
    query->excludes(nameOption)->excludes(outputOption)->excludes(textOption)->excludes(fileOption);
    for (CLI::Option *other : {showOption, probeOption, checkOption})
      if (other != query) query->excludes(other);
  }
  nameOption->needs(outputOption);
  outputOption->needs(nameOption);
  app.set_version_flag("--version", VersionText());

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

  bool query = showOption->count() + probeOption->count() + checkOption->count() > 0;
  if (jsonOption->count() > 0 && !query) return UsageError(std::move(result), UsageJsonAlone);
  if (outputOption->count() > 0 && r.Output.empty())
    return UsageError(std::move(result), UsageOutputEmpty);
  r.HasDescriptionFile = fileOption->count() > 0;
  if (showOption->count() > 0) {
    r.Mode = CCommandRequest::Show;
    r.File = show;
  } else if (probeOption->count() > 0) {
    r.Mode = CCommandRequest::Probe;
  } else if (checkOption->count() > 0) {
    r.Mode = CCommandRequest::Check;
    r.File = check;
  } else if (nameOption->count() == 0) {
    return UsageError(std::move(result), UsageNameAndOutput);
  }
  result.Outcome = SystemPaths(&result) ? CParseResult::Run : CParseResult::Refused;
  return result;
}

// What ParseCommandLine makes of arguments: a request, --help or --version,
// or the lines that refuse them.
#include <gtest/gtest.h>

#include <clocale>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/CommandLineOptions.h"
#include "app/core/Messages.h"
#include "tests/support/CommandLineRun.h"

namespace {

CParseResult Parse(std::vector<std::string> args) {
  std::setlocale(LC_ALL, "C.UTF-8");
  args.insert(args.begin(), "velmora-inspector");
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(args.size()), argv.data());
}

}  // namespace

TEST(ParseCommandLine, Outcomes) {
  struct Case {
    std::vector<std::string> args;
    CParseResult::EOutcome outcome;
    const char *refusal;  // the first line, when refused
  } cases[] = {
      {{"--name", "PC", "--output", "a.si"}, CParseResult::Run, ""},
      {{"--show", "a.si", "--json"}, CParseResult::Run, ""},
      {{"--probe", "--probe"}, CParseResult::Run, ""},
      // --help and --version wherever they stand among valid arguments.
      {{"--help"}, CParseResult::Help, ""},
      {{"-h"}, CParseResult::Help, ""},
      {{"--json", "--help"}, CParseResult::Help, ""},
      {{"--help", "--bogus"}, CParseResult::Help, ""},
      {{"--version"}, CParseResult::Version, ""},
      {{"--version", "--probe"}, CParseResult::Version, ""},
      {{"--help", "--name"},
       CParseResult::Refused,
       "velmora-inspector: --name: 1 required NAME missing"},
      {{"--bogus"},
       CParseResult::Refused,
       "velmora-inspector: The following argument was not expected: --bogus"},
      {{"--json"}, CParseResult::Refused, UsageJsonAlone},
      {{"--name", "x", "--output="}, CParseResult::Refused, UsageOutputEmpty},
      {{"--description", "a"}, CParseResult::Refused, UsageNameAndOutput},
      {{"--name", "x"}, CParseResult::Refused, "velmora-inspector: --name requires --output"},
      {{"--show", "a", "--check", "b"},
       CParseResult::Refused,
       "velmora-inspector: --show excludes --check"},
  };
  for (const Case &c : cases) {
    CParseResult r = Parse(c.args);
    EXPECT_EQ(c.outcome, r.Outcome) << c.args[0];
    if (c.outcome == CParseResult::Refused) {
      ASSERT_EQ(2u, r.Messages.size()) << c.args[0];
      EXPECT_EQ(c.refusal, r.Messages[0]);
      EXPECT_EQ(UsageTryHelp, r.Messages[1]);
    } else {
      EXPECT_TRUE(r.Messages.empty()) << c.args[0];
    }
  }
}

TEST(ParseCommandLine, RequestHoldsWhatWasAskedFor) {
  CParseResult r = Parse({"--name=", "--output", "a.si", "--description-file", "-"});
  ASSERT_EQ(CParseResult::Run, r.Outcome);
  EXPECT_EQ(CCommandRequest::Batch, r.Request.Mode);
  EXPECT_EQ("", r.Request.Name);
  EXPECT_EQ("a.si", r.Request.Output);
  EXPECT_TRUE(r.Request.HasDescriptionFile);
  EXPECT_EQ("-", r.Request.DescriptionFile);
  CParseResult check = Parse({"--check", "b.si", "--json"});
  ASSERT_EQ(CParseResult::Run, check.Outcome);
  EXPECT_EQ(CCommandRequest::Check, check.Request.Mode);
  EXPECT_EQ("b.si", check.Request.File);
  EXPECT_TRUE(check.Request.Json);
  // --json is a switch: "--json=false" asks for the text.
  EXPECT_FALSE(Parse({"--probe", "--json=false"}).Request.Json);
}

// Every option --help names is one the parser takes, with the value --help
// gives it, and --help names each option once.
TEST(ParseCommandLine, HelpNamesWhatTheParserTakes) {
  std::istringstream help(HelpText());
  std::vector<std::string> named;
  for (std::string line; std::getline(help, line);) {
    // An option's line: "  -h, --help" or six spaces and "--name".
    size_t at = line.compare(0, 4, "  -h") == 0 ? 6 : line.compare(0, 8, "      --") == 0 ? 6 : 0;
    if (at == 0) continue;
    std::string option = line.substr(at, line.find(' ', at) - at);
    std::string value =
        line.compare(at + option.size(), 1, " ") == 0 && line[at + option.size() + 1] != ' '
            ? "v.si"
            : "";
    for (const std::string &seen : named) EXPECT_NE(seen, option);
    named.push_back(option);
    std::vector<std::string> args = {option};
    if (!value.empty()) args.push_back(value);
    CParseResult r = Parse(args);
    std::string refusal = r.Outcome == CParseResult::Refused ? r.Messages[0] : "";
    EXPECT_EQ(std::string::npos, refusal.find("not expected")) << line;
    EXPECT_EQ(std::string::npos, refusal.find("missing")) << line;
  }
  EXPECT_EQ(14u, named.size());
}

// The arguments reach the command line as they were typed (UTF-8 from the
// system's wide command line on Windows): a character the file's code page
// lacks is refused, never replaced by a look-alike, in a name as in a path.
TEST(Arguments, CharactersTheCodePageLacksAreRefused) {
  TempDir dir;
  FakePlatform machine;
  ScopedPlatform scoped(&machine);
  ScopedEnv env("HARDWARE_SEAL_KEY", kKey);
  struct Case {
    const char *character;
    uint32_t code;
  } cases[] = {{"Ｐ", 0xFF30}, {"＂", 0xFF02}, {"¥", 0x00A5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.character);
    std::string name = std::string("PC-") + c.character;
    Output named = Command({"--name", name, "--output", dir.Path("pc.si")});
    EXPECT_EQ(64, named.Status);
    EXPECT_EQ(Local(MsgCharacterRefused(c.character, c.code)) + "\n", named.Err);
#ifdef _WIN32
    // A path the ANSI calls cannot take is refused, naming it.
    // (Joined by hand: a std::filesystem::path would take the UTF-8 bytes
    // for the ANSI code page's.)
    std::string path = dir.Root() + "\\pc" + c.character + ".si";
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--name", "PC", "--output", path},
          std::vector<std::string>{"--show", path}, std::vector<std::string>{"--check", path}}) {
      Output r = Command(args);
      EXPECT_EQ(64, r.Status) << args[0];
      EXPECT_EQ(Local("velmora-inspector: " +
                      MsgPathCharacterRefused("„" + path + "“", c.character, c.code)) +
                    "\n",
                r.Err);
    }
#endif
  }
  EXPECT_EQ(0u, dir.Count());
  // What the code page holds passes.
  Output held = Command({"--name", "Сървър-Ж", "--output", dir.Path("pc.si")});
  EXPECT_EQ(0, held.Status) << held.Err;
}

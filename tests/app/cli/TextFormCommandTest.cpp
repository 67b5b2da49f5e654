// --text and --from-text through the command line in this process: a file
// to its text form and back, byte for byte, and every text refused that is
// not one, with nothing written.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/Messages.h"
#include "app/core/QrCode.h"
#include "app/core/TextForm.h"
#include "tests/support/CommandLineRun.h"

namespace {

// A file as the inspector writes it, with a Cyrillic name.
std::string SealedFile(TempDir *dir) {
  FakePlatform machine;
  ScopedPlatform scoped(&machine);
  ScopedEnv env("HARDWARE_SEAL_KEY", kKey);
  std::string path = dir->Path("pc.si");
  Output r = Command({"--name", "Сървър 1", "--description", "Стая 3\nШкаф 12", "--output", path});
  EXPECT_EQ(0, r.Status) << r.Err;
  return ReadFile(path);
}

}  // namespace

TEST(TextFormCommand, FileToTextAndBack) {
  TempDir dir;
  std::string bytes = SealedFile(&dir);
  Output text = Command({"--text", dir.Path("pc.si")});
  ASSERT_EQ(0, text.Status) << text.Err;
  EXPECT_EQ(EncodeTextForm(bytes) + "\n", text.Out);
  EXPECT_EQ("", text.Err);
  std::string line = text.Out.substr(0, text.Out.size() - 1);
  // The plain form, as a scanner or a mail gives it back, and the portal's.
  for (const std::string &given :
       {line, "  " + line + "\r\n", TextFormAddress("https://velmora.invalid/activate", line)}) {
    std::string out = dir.Path("back.si");
    WriteFile(out, "old");
    Output r = Command({"--from-text", given, "--output", out});
    ASSERT_EQ(0, r.Status) << r.Err;
    EXPECT_TRUE(ReadFile(out) == bytes);
    EXPECT_EQ(Local(MsgTextFormWritten(Quoted(out), bytes.size())) + "\n", r.Out);
  }
}

TEST(TextFormCommand, TextJson) {
  TempDir dir;
  std::string bytes = SealedFile(&dir);
  Output r = Command({"--text", dir.Path("pc.si"), "--json"});
  ASSERT_EQ(0, r.Status) << r.Err;
  nlohmann::json json = nlohmann::json::parse(r.Out);
  EXPECT_EQ(EncodeTextForm(bytes), json.at("text"));
  EXPECT_EQ(bytes.size(), json.at("bytes"));
  CQrCode code;
  if (QrCodeAvailable()) {
    ASSERT_TRUE(MakeFileQrCode(bytes, &code).IsOk());
    EXPECT_EQ(code.Version(), json.at("qr_version"));
  } else {
    EXPECT_TRUE(json.at("qr_version").is_null());
  }
}

// Nothing is written, and an existing file keeps its bytes, for a text
// that is damaged, cut short, or the form of a file --show would refuse.
TEST(TextFormCommand, RefusedTextsWriteNothing) {
  TempDir dir;
  std::string line = EncodeTextForm(SealedFile(&dir));
  std::string changed = line;
  changed[15] = changed[15] == 'A' ? 'B' : 'A';  // in the CRC-32
  std::string lower = line;
  lower[16] = 'a';
  struct Case {
    std::string text, message;
  } cases[] = {
      {changed, MsgTextFormUnreadable(ReasonTextFormCheck)},
      {lower, MsgTextFormUnreadable(ReasonTextFormCharacter(17))},
      {line.substr(0, 12 + 30), MsgTextFormUnreadable(ReasonTextFormTruncated)},
      {"hello", MsgTextFormUnreadable(ReasonNotTextForm)},
      {EncodeTextForm("( MachineName=PC;\r\n"),
       MsgTextFormNotConfiguration(ReasonNotTheThreeRecords)},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(1u, dir.Count());  // pc.si, and no file left behind
    for (bool existing : {false, true}) {
      std::string out = dir.Path("out.si");
      if (existing) WriteFile(out, "old");
      Output r = Command({"--from-text", c.text, "--output", out});
      EXPECT_EQ(1, r.Status) << c.text;
      EXPECT_EQ("", r.Out);
      EXPECT_EQ(Local(c.message) + "\n", r.Err);
      EXPECT_EQ(existing, std::filesystem::exists(out)) << c.text;
      if (existing) {
        EXPECT_EQ("old", ReadFile(out));
      }
      std::filesystem::remove(out);
    }
  }
  // A file --show refuses has no text form either.
  WriteFile(dir.Path("bad.si"), "( MachineName=PC;\r\n");
  Output show = Command({"--show", dir.Path("bad.si")});
  Output text = Command({"--text", dir.Path("bad.si")});
  EXPECT_EQ(1, text.Status);
  EXPECT_EQ(show.Err, text.Err);
  EXPECT_EQ("", text.Out);
}

TEST(TextFormCommand, UsageRefusals) {
  TempDir dir;
  std::string si = dir.Path("a.si");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--from-text", "x"}, "velmora-inspector: --from-text requires --output"},
      {{"--output", si}, "velmora-inspector: --output requires --name"},
      {{"--text", si, "--description", "d"}, "velmora-inspector: --description excludes --text"},
      {{"--text", si, "--output", si}, "velmora-inspector: --output excludes --text"},
      {{"--from-text", "x", "--output", si, "--show", si},
       "velmora-inspector: --output excludes --show"},
      {{"--from-text", "x", "--output", si, "--text", si},
       "velmora-inspector: --output excludes --text"},
      {{"--png", si},
       QrCodeAvailable() ? "velmora-inspector: --png requires --qr" : UsageQrNotInThisProgram},
      {{"--from-text", "x", "--output", si, "--json"}, UsageJsonAlone},
  };
  for (const Case &c : cases) {
    Output r = Command(c.args);
    EXPECT_EQ(64, r.Status) << c.args[0];
    EXPECT_EQ(Local(c.message + "\n" + UsageTryHelp + "\n"), r.Err) << c.args[0];
  }
}

// --qr through the command line in this process: the terminal's drawing of
// the code, in half blocks or ASCII, the PNG, and the refusals.
#include "app/cli/QrCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/Messages.h"
#include "app/core/QrCode.h"
#include "app/core/TextForm.h"
#include "tests/support/CommandLineRun.h"
#include "tests/support/ScopedTerminalCodeset.h"

namespace {

// The modules a drawing shows, read back: true for dark, the quiet zone
// included; one row per line (ASCII) or two (half blocks).
std::vector<std::vector<bool>> Modules(const std::string &text, bool unicode) {
  std::vector<std::vector<bool>> rows;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end - start);
    std::vector<bool> top, bottom;
    for (size_t i = 0; i < line.size();) {
      if (!unicode) {
        EXPECT_TRUE(line.compare(i, 2, "##") == 0 || line.compare(i, 2, "  ") == 0) << line;
        top.push_back(line[i] == '#');
        i += 2;
      } else if (line[i] == ' ') {
        top.push_back(true), bottom.push_back(true), i++;
      } else {
        std::string c = line.substr(i, 3);
        EXPECT_TRUE(c == "\u2588" || c == "\u2580" || c == "\u2584") << line;
        top.push_back(c == "\u2584"), bottom.push_back(c == "\u2580"), i += 3;
      }
    }
    rows.push_back(top);
    if (unicode) rows.push_back(bottom);
  }
  return rows;
}

std::string SealedFile(TempDir *dir, const std::string &description) {
  FakePlatform machine;
  ScopedPlatform scoped(&machine);
  ScopedEnv env("HARDWARE_SEAL_KEY", kKey);
  std::string path = dir->Path("pc.si");
  Output r = Command({"--name", "PC", "--description", description, "--output", path});
  EXPECT_EQ(0, r.Status) << r.Err;
  return ReadFile(path);
}

}  // namespace

TEST(QrCommand, DrawingHoldsEveryModuleAndTheQuietZone) {
  if (!QrCodeAvailable()) GTEST_SKIP() << "built without libqrencode";
  CQrCode code;
  ASSERT_TRUE(CQrCode::Make("VELMORA-SI1:00000000", &code).IsOk());
  const int side = 21 + 8;
  for (bool unicode : {true, false}) {
    std::string text = QrTerminalText(code, unicode);
    EXPECT_EQ(unicode ? 15 : 29, std::count(text.begin(), text.end(), '\n'));
    std::vector<std::vector<bool>> rows = Modules(text, unicode);
    // The half blocks' last line has a lower half beyond the picture:
    // dark, as the terminal's background.
    ASSERT_EQ(unicode ? side + 1u : side + 0u, rows.size());
    for (int y = 0; y < side; y++) {
      ASSERT_EQ(static_cast<size_t>(side), rows[y].size()) << y;
      for (int x = 0; x < side; x++) {
        bool inside = x >= 4 && y >= 4 && x < 25 && y < 25;
        EXPECT_EQ(inside && code.IsDark(x - 4, y - 4), rows[y][x]) << x << "," << y;
      }
    }
    if (unicode) {
      for (bool dark : rows[side]) EXPECT_TRUE(dark);
    }
  }
}

TEST(QrCommand, TerminalOrPicture) {
  if (!QrCodeAvailable()) GTEST_SKIP() << "built without libqrencode";
  TempDir dir;
  std::string bytes = SealedFile(&dir, "Стая 3");
  CQrCode code;
  ASSERT_TRUE(MakeFileQrCode(bytes, &code).IsOk());
  Output utf8 = Command({"--qr", dir.Path("pc.si")});
  ASSERT_EQ(0, utf8.Status) << utf8.Err;
  EXPECT_EQ(QrTerminalText(code, true), utf8.Out);
#ifndef _WIN32
  {
    // A terminal whose encoding has no half blocks gets ASCII.
    ScopedTerminalCodeset koi8("KOI8-R", true);
    Output ascii = Command({"--qr", dir.Path("pc.si")});
    ASSERT_EQ(0, ascii.Status) << ascii.Err;
    EXPECT_EQ(QrTerminalText(code, false), ascii.Out);
  }
#endif
  std::string png = dir.Path("code.png");
  Output r = Command({"--qr", dir.Path("pc.si"), "--png", png});
  ASSERT_EQ(0, r.Status) << r.Err;
  EXPECT_EQ(Local(MsgQrWritten(Quoted(png), code.Version())) + "\n", r.Out);
  EXPECT_TRUE(ReadFile(png) == QrCodePng(code));
  // A folder is no picture: refused, and nothing is left beside it.
  std::filesystem::create_directory(dir.Path("folder"));
  unsigned before = dir.Count();
  r = Command({"--qr", dir.Path("pc.si"), "--png", dir.Path("folder")});
  EXPECT_EQ(2, r.Status);
  EXPECT_EQ(0u, r.Err.find(Local(MsgQrWriteFailed) + "\n")) << r.Err;
  EXPECT_EQ(before, dir.Count());
}

TEST(QrCommand, Refusals) {
  TempDir dir;
  if (!QrCodeAvailable()) {
    WriteFile(dir.Path("pc.si"), "x");
    Output r = Command({"--qr", dir.Path("pc.si")});
    EXPECT_EQ(64, r.Status);
    EXPECT_EQ(Local(std::string(UsageQrNotInThisProgram) + "\n" + UsageTryHelp + "\n"), r.Err);
    return;
  }
  // A description no deflate shortens enough for one code.
  std::string noise;
  uint32_t x = 2463534242u;
  for (int i = 0; i < 8000; i++)
    x ^= x << 13, x ^= x >> 17, x ^= x << 5, noise += "ABCDEFGHKMNPQRST"[x % 16];
  std::string bytes = SealedFile(&dir, noise);
  CQrCode code;
  CStatus status = MakeFileQrCode(bytes, &code);
  ASSERT_EQ(CStatus::Refused, status.Code());
  Output r = Command({"--qr", dir.Path("pc.si"), "--png", dir.Path("code.png")});
  EXPECT_EQ(1, r.Status);
  EXPECT_EQ(Local(MsgQrRefused(Quoted(dir.Path("pc.si")), status.Reason())) + "\n", r.Err);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("code.png")));
  // A file --show refuses, as --show says it.
  WriteFile(dir.Path("bad.si"), "( MachineName=PC;\r\n");
  EXPECT_EQ(Command({"--show", dir.Path("bad.si")}).Err, Command({"--qr", dir.Path("bad.si")}).Err);
}

// The batch inspection: the file written, the warning under its message,
// and texts the terminal cannot convert, through the command line in this
// process.
#include <gtest/gtest.h>

#include <clocale>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/Messages.h"
#include "tests/support/CommandLineRun.h"
#include "tests/support/ScopedTerminalCodeset.h"

// A volume serial that will not last, or that could not be read at all (a
// root on FUSE, libblkid missing), is said on a second line; the file is
// written all the same, status 0.
TEST(Warning, VolumeThatWillNotLastOrWasNotReadAddsASecondLine) {
  TempDir dir;
  struct Case {
    EValueStability stability;
    bool fails;
    std::string warning;
  } cases[] = {
      {ValueStable, false, ""},
      {ValueUnstable, false, MsgUnstableIdentity},
      {ValueAbsent, true, MsgDeviceNotSealed("HDD (Hard disk drive)", "statfs f_fsid, fuse")},
  };
  for (const Case &c : cases) {
    FakePlatform machine;
    machine.VolumeSource.Set("statfs f_fsid", c.fails ? "fuse" : "", c.stability);
    machine.VolumeFails = c.fails;
    ScopedPlatform scoped(&machine);
    ScopedEnv env("HARDWARE_SEAL_KEY", kKey);
    Output r = Command({"--name", "PC", "--output", dir.Path("pc.si")});
    EXPECT_EQ(0, r.Status);
    EXPECT_EQ(Local(MsgWritten) + "\n", r.Out);
    EXPECT_EQ(c.warning.empty() ? "" : Local(c.warning) + "\n", r.Err);
    std::string file = ReadFile(dir.Path("pc.si"));
    EXPECT_NE(std::string::npos, file.find("( Hardware=")) << file;
  }
  EXPECT_NE(std::string::npos,
            MsgDeviceNotSealed("HDD (Hard disk drive)", "statfs f_fsid, fuse")
                .find("HDD (Hard disk drive) не можа да бъде прочетен (statfs f_fsid, fuse)"));
}

#ifndef _WIN32
// A terminal in a codeset the system cannot convert (no gconv module for
// it): a name typed in it is refused with that reason, and status 1 says
// the installation lacks something; what is shown is ASCII.
TEST(TerminalWithoutConversion, RefusesWhatItCannotReadAndShowsAscii) {
  TempDir dir;
  FakePlatform machine;
  ScopedPlatform scoped(&machine);
  ScopedEnv env("HARDWARE_SEAL_KEY", kKey);
  ASSERT_EQ(0, Command({"--name", "Сървър", "--output", dir.Path("pc.si")}).Status);
  ScopedTerminalCodeset koi8("KOI8-R", false);
  Output refused = Command({"--name", "\xF7\xC5", "--output", dir.Path("new.si")});
  EXPECT_EQ(1, refused.Status);
  EXPECT_EQ(Utf8ToLocale(MsgNoTerminalConversion("KOI8-R")) + "\n", refused.Err);
  EXPECT_EQ(1u, dir.Count());
  Output written = Command({"--name", "PC-2", "--output", dir.Path("new.si")});
  EXPECT_EQ(0, written.Status) << written.Err;
  Output show = Command({"--show", dir.Path("pc.si")});
  ASSERT_EQ(0, show.Status) << show.Err;
  EXPECT_NE(std::string::npos, show.Out.find(": ??????\n")) << show.Out;
  for (char c : show.Out + written.Out + refused.Err)
    ASSERT_LT(static_cast<unsigned char>(c), 0x80) << show.Out;
}
#endif

// Output that fails after a file was written at a path: the file stands,
// status 0, and its message is said on error. Any other command's answer
// was lost, status 2.
TEST(BatchCommand, OutputThatFailsAfterTheFileKeepsItsMessage) {
  TempDir dir;
  FakePlatform machine;
  ScopedPlatform scoped(&machine);
  ScopedEnv env("HARDWARE_SEAL_KEY", kKey);
  std::setlocale(LC_ALL, "C.UTF-8");
  struct Case {
    std::vector<std::string> args;
    int status;
    bool message;  // the success message again on error
  } cases[] = {
      {{"velmora-inspector", "--name", "PC", "--output", dir.Path("pc.si")}, 0, true},
      {{"velmora-inspector", "--show", dir.Path("pc.si")}, 2, false},
  };
  for (Case &c : cases) {
    std::vector<char *> argv;
    for (std::string &arg : c.args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    std::ostringstream out, err;
    out.setstate(std::ios::badbit);
    CTerminal terminal(out, err);
    int status =
        terminal.Close(RunCommandLine(static_cast<int>(c.args.size()), argv.data(), terminal));
    EXPECT_EQ(c.status, status) << c.args[1] << ": " << err.str();
    EXPECT_EQ(c.message, err.str().find(Local(MsgWritten)) != std::string::npos) << err.str();
    EXPECT_NE(std::string::npos, err.str().find(Local("стандартния изход"))) << err.str();
  }
  EXPECT_EQ(0u, ReadFile(dir.Path("pc.si")).find("( MachineName=PC;\r\n"));
}

// The Windows build, run under Wine on this machine, against this build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hardware/ProcessorInfo.h"
#include "si/SISection.h"
#include "tests/support/Inspector.h"
#include "tests/support/Process.h"
#include "tests/support/SIText.h"
#include "tests/support/SealedBlock.h"
#include "tests/support/TempDir.h"

// The Windows build, run under Wine on this machine, writes a file this
// build reads, with the processor this build sees. Run by the Windows build
// script, which names the program in VELMORA_WINDOWS_EXE.
TEST(WindowsBuild, BatchFileAgreesWithLinux) {
  const char *exe = std::getenv("VELMORA_WINDOWS_EXE");
  if (exe == nullptr || *exe == '\0') GTEST_SKIP() << "VELMORA_WINDOWS_EXE not set";
  TempDir dir;
  std::string path = dir.Path("windows.si");
  std::vector<std::string> env = Env(kKey, "bg_BG.UTF-8");
  for (const char *name : {"WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "HOME", "LOCPATH"})
    if (const char *value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  // The loader that starts it: 32-bit Wine for the shipped program, 64-bit
  // Wine for the test build of machines that cannot run 32-bit code.
  const char *loader = std::getenv("VELMORA_WINE_LOADER");
  const char *bits = std::getenv("VELMORA_WINDOWS_BITS");
  const bool win64 = bits != nullptr && std::string(bits) == "64";
  std::string wine = loader != nullptr && *loader != '\0' ? loader : "/usr/bin/wine";
  ProcessResult r = RunProcess(
      {wine, exe, "--name", "ПК-W", "--description", "ред 1\nред 2", "--output", "Z:" + path}, env);
  ASSERT_EQ(0, r.Status) << r.Err;

  std::string bytes = ReadFile(path);
  EXPECT_EQ(
      0u, bytes.find(
              "( MachineName=\xCF\xCA-W;\r\n( MachineDescr=\xF0\xE5\xE4 1\r\n\xF0\xE5\xE4 2;\r\n"));
  ProcessResult show = Inspector({"--show", path});
  ASSERT_EQ(0, show.Status) << show.Err;
  EXPECT_NE(std::string::npos, show.Out.find("Име на компютъра: ПК-W\n"));

  CSISection file;
  ASSERT_TRUE(ReadText(bytes, &file));
  std::string inner = OpenSealed(FromHex(Value(file, "Hardware")), kKey);
  CSISection machine;
  ASSERT_TRUE(ReadText(inner.substr(0, inner.find_last_not_of(' ') + 1), &machine));
  CSISection *cpu = machine.GetSection("CPU");
  ASSERT_FALSE(cpu->IsNull()) << inner;
  CSISection linux;
  CProcessorInfo probe;
  probe.Inspect(&linux);
  // A 32-bit program is told the processor type 586 (24A), as Linux reports
  // it; a 64-bit one is told 8664 (21D8). Level and revision never differ.
  EXPECT_EQ(win64 ? std::string("21D8") : Value(linux, "Type"), Value(*cpu, "Type"));
  for (const char *record : {"Level", "Revision"})
    EXPECT_EQ(Value(linux, record), Value(*cpu, record)) << record;
}

// The command line, run as the installed program is run.
#include <cryptopp/rc2.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "hardware/HardwareSealKey.h"
#include "hardware/ProcessorInfo.h"
#include "si/SITextParser.h"
#include "tests/support/Process.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/SIText.h"
#include "tests/support/TempDir.h"

namespace {

const char kKey[] = "TestKey12345678";

// A plain environment: no display, a UTF-8 locale when the machine has one.
std::vector<std::string> Env(const char *key = kKey, const char *locale = "C.UTF-8") {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", std::string("LC_ALL=") + locale};
  if (key) env.push_back(std::string("HARDWARE_SEAL_KEY=") + key);
  return env;
}

ProcessResult Inspector(std::vector<std::string> args, const std::vector<std::string> &env = Env(),
                  const std::string &input = "") {
  args.insert(args.begin(), VELMORA_INSPECTOR);
  return RunProcess(args, env, input);
}

std::string Value(CSISection &section, const char *name) {
  CSIRecord *record = section.GetRecord(name);
  return record->IsNull() || !record->GetValue().IsSet() ? "<none>" : record->GetValue().Get();
}

// Opens the Hardware record with the key, as the licensing service does.
std::string OpenHardware(const std::string &hex) {
  std::string sealed;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    sealed += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  CryptoPP::byte key[16] = {};
  std::memcpy(key, kKey, 15);
  CryptoPP::RC2Decryption cipher(key, 16, 1024);
  for (size_t i = 0; i + 8 <= sealed.size(); i += 8)
    cipher.ProcessBlock(reinterpret_cast<CryptoPP::byte *>(&sealed[i]));
  return sealed;
}

}  // namespace

TEST(CommandLine, BatchInspectionWritesTheFile) {
  TempDir dir;
  std::string path = dir.Path("pc.si");
  ProcessResult r = Inspector({"--name", "Сървър 1", "--description", "ред 1\nред 2", "--output", path});
  ASSERT_EQ(0, r.Status) << r.Err;
  EXPECT_EQ("Файлът с хадуерната информация е създаден успешно. Изпратете го на Велмора, за да "
            "получите своя лиценз.\n",
            r.Out);
  EXPECT_EQ("", r.Err);

  std::string bytes = ReadFile(path);
  EXPECT_EQ(0u, bytes.find("( MachineName=\xD1\xFA\xF0\xE2\xFA\xF0 1;\r\n"
                           "( MachineDescr=\xF0\xE5\xE4 1\r\n\xF0\xE5\xE4 2;\r\n"
                           "( Hardware="));
  CSISection file;
  ASSERT_TRUE(ReadText(bytes, &file));
  std::string hex = Value(file, "Hardware");
  ASSERT_EQ(0u, hex.size() % 16);
  ASSERT_EQ(std::string::npos, hex.find_first_not_of("0123456789ABCDEF"));

  // The sealed block holds this machine's description and spaces.
  std::string inner = OpenHardware(hex);
  size_t end = inner.find_last_not_of(' ') + 1;
  EXPECT_LT(inner.size() - end, 8u);
  CSISection machine;
  ASSERT_TRUE(ReadText(inner.substr(0, end), &machine));
  CSISection *cpu = machine.GetSection("CPU");
  ASSERT_FALSE(cpu->IsNull());
  CSISection expected;
  CProcessorInfo probe;
  probe.Inspect(&expected);
  EXPECT_EQ(Value(expected, "Type"), Value(*cpu, "Type"));
  EXPECT_EQ(Value(expected, "Level"), Value(*cpu, "Level"));
  EXPECT_EQ(Value(expected, "Revision"), Value(*cpu, "Revision"));
  EXPECT_EQ("CPU", std::string(machine.GetItem(machine.GetItemCount() - 1)->GetName().Get()));
  EXPECT_TRUE(machine.GetRecord("Revision")->IsNull());

  // The key appears nowhere.
  EXPECT_EQ(std::string::npos, (r.Out + r.Err + bytes).find(kKey));

  // --show reads it back.
  ProcessResult show = Inspector({"--show", path});
  ASSERT_EQ(0, show.Status) << show.Err;
  EXPECT_NE(std::string::npos, show.Out.find("Име на компютъра: Сървър 1\n"));
  EXPECT_NE(std::string::npos, show.Out.find("ред 1\nред 2"));
  EXPECT_NE(std::string::npos, show.Out.find(std::to_string(hex.size() / 2) + " байта"));
  EXPECT_EQ(std::string::npos, show.Out.find(hex.substr(0, 16)));
}

TEST(CommandLine, DescriptionFromFileAndStandardInput) {
  TempDir dir;
  std::string descr = dir.Path("d.txt");
  WriteFile(descr, "AB\nCD\r\nEF\n");
  ASSERT_EQ(0, Inspector({"--name", "PC", "--description-file", descr, "--output", dir.Path("a.si")}).Status);
  ASSERT_EQ(0, Inspector({"--name", "PC", "--description-file", "-", "--output", dir.Path("b.si")}, Env(),
                   "AB\nCD\r\nEF\n")
                   .Status);
  for (const char *name : {"a.si", "b.si"}) {
    CSISection file;
    ASSERT_TRUE(ReadText(ReadFile(dir.Path(name)), &file));
    EXPECT_EQ("AB\r\nCD\r\nEF\r\n", Value(file, "MachineDescr")) << name;
  }
  // The same texts give the same file, hardware included.
  EXPECT_EQ(ReadFile(dir.Path("a.si")), ReadFile(dir.Path("b.si")));

  ProcessResult missing =
      Inspector({"--name", "PC", "--description-file", dir.Path("none.txt"), "--output", dir.Path("c.si")});
  EXPECT_EQ(64, missing.Status);
  EXPECT_NE(std::string::npos, missing.Err.find("none.txt"));
}

TEST(CommandLine, ExitStatuses) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    const char *key;
    int status;
    const char *err;  // a part of stderr
  } cases[] = {
      {{"--name", "PC", "--output", dir.Path("x.si")}, nullptr, 1,
       "Грешка при инспектирането на хардуера.\nКлючът за запечатване"},
      {{"--name", "PC", "--output", dir.Path("x.si")}, "bad-key", 1, "Ключът за запечатване"},
      {{"--name", "PC", "--output", dir.Path("no/such/x.si")}, kKey, 2,
       "Грешка при записа на файла с хадуерната информация."},
      {{"--name", "PC", "--output", dir.Root()}, kKey, 2, "Грешка при записа"},
      {{"--name", "", "--output", dir.Path("x.si")}, kKey, 64, "Задайте името на този компютър"},
      {{"--name", "PC ✓", "--output", dir.Path("x.si")}, kKey, 64, "„✓“ (U+2713)"},
      {{"--bogus"}, kKey, 64, "--bogus"},
      {{"--name"}, kKey, 64, ""},
      {{"--name", "PC"}, kKey, 64, "--output"},
      {{"--description", "x"}, kKey, 64, "--name"},
      {{"--name", "PC", "--output", dir.Path("x.si"), "--description", "a", "--description-file",
        "b"},
       kKey, 64, ""},
  };
  for (const Case &c : cases) {
    if (c.key == nullptr && HasBuiltInHardwareSealKey()) continue;
    ProcessResult r = Inspector(c.args, Env(c.key));
    EXPECT_EQ(c.status, r.Status) << c.args[0] << " " << r.Err;
    EXPECT_NE(std::string::npos, r.Err.find(c.err)) << r.Err;
    EXPECT_EQ("", r.Out);
  }
  EXPECT_EQ(0u, dir.Count());
}

TEST(CommandLine, ShowRefusesWhatIsNotAConfigurationFile) {
  TempDir dir;
  struct Case {
    const char *name;
    const char *bytes;
  } cases[] = {
      {"cut.si", "( MachineName=PC;\r\n( MachineDescr=x;\r\n( Hardware=00"},
      {"two.si", "( MachineName=PC;\r\n( MachineDescr=x;\r\n"},
      {"order.si", "( MachineDescr=x;\r\n( MachineName=PC;\r\n( Hardware=0011223344556677;\r\n"},
      {"nothex.si", "( MachineName=PC;\r\n( MachineDescr=x;\r\n( Hardware=XYZ;\r\n"},
      {"extra.si", "( MachineName=PC;\r\n( MachineDescr=x;\r\n( Hardware=0011223344556677;\r\n{ S;\r\n\r\n}\r\n"},
  };
  for (const Case &c : cases) {
    WriteFile(dir.Path(c.name), c.bytes);
    ProcessResult r = Inspector({"--show", dir.Path(c.name)});
    EXPECT_EQ(1, r.Status) << c.name;
    EXPECT_NE(std::string::npos, r.Err.find(c.name)) << r.Err;
  }
  EXPECT_EQ(1, Inspector({"--show", dir.Path("absent.si")}).Status);

  WriteFile(dir.Path("good.si"),
            "( MachineName=\xCF\xCA;\r\n( MachineDescr=;\r\n( Hardware=0011223344556677;\r\n");
  ProcessResult r = Inspector({"--show", dir.Path("good.si")});
  EXPECT_EQ(0, r.Status) << r.Err;
  EXPECT_NE(std::string::npos, r.Out.find("Име на компютъра: ПК\n"));
  EXPECT_NE(std::string::npos, r.Out.find("8 байта"));
}

TEST(CommandLine, HelpAndVersion) {
  ProcessResult help = Inspector({"--help"});
  EXPECT_EQ(0, help.Status);
  for (const char *part : {"--name", "--output", "--description-file", "--show", "HARDWARE_SEAL_KEY",
                           "64", "Exit status"})
    EXPECT_NE(std::string::npos, help.Out.find(part)) << part;
  ProcessResult version = Inspector({"--version"});
  EXPECT_EQ(0, version.Status);
  EXPECT_EQ(0u, version.Out.find("velmora-inspector "));
}

TEST(CommandLine, Windows1251Terminal) {
  TempDir dir, locales;
  // A private copy of the locale, so the test does not depend on the
  // machine's generated locales.
  std::string locale = locales.Path("bg_BG.CP1251");
  RunProcess({"/usr/bin/localedef", "-i", "bg_BG", "-f", "CP1251", locale}, Env());
  if (access(locale.c_str(), F_OK) != 0) GTEST_SKIP() << "localedef could not build bg_BG.CP1251";
  std::vector<std::string> env = Env(kKey, "bg_BG.CP1251");
  env.push_back("LOCPATH=" + locales.Root());
  ProcessResult r = Inspector({"--name", "\xCF\xCA", "--output", dir.Path("x.si")}, env);
  ASSERT_EQ(0, r.Status) << r.Err;
  EXPECT_EQ(0u, ReadFile(dir.Path("x.si")).find("( MachineName=\xCF\xCA;\r\n"));
  EXPECT_EQ(0u, r.Out.find("\xD4\xE0\xE9\xEB\xFA\xF2"));  // the message in Windows-1251
}

TEST(CommandLine, FileSystemFaultsGiveStatus2AndKeepTheOldFile) {
  for (bool readOnly : {false, true}) {
    ScratchMount disk(64);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    std::string path = disk.Path("pc.si");
    WriteFile(path, "previous");
    if (readOnly) {
      ASSERT_TRUE(disk.MakeReadOnly());
    }
    // Larger than the disk when it is writable: it fills up mid-write.
    ProcessResult r = Inspector({"--name", "PC", "--description-file", "-", "--output", path}, Env(),
                                std::string(readOnly ? 10 : 200000, 'd'));
    EXPECT_EQ(2, r.Status) << readOnly;
    EXPECT_NE(std::string::npos, r.Err.find("Грешка при записа на файла с хадуерната информация."));
    EXPECT_EQ("previous", ReadFile(path));
    EXPECT_EQ(1u, disk.Count());
  }
}

TEST(CommandLine, WindowModule) {
  // The module the program loads for its window exports its entry.
  void *module = dlopen(VELMORA_WINDOW_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, module) << dlerror();
  EXPECT_NE(nullptr, dlsym(module, "VelmoraRunWindow"));
  EXPECT_EQ(nullptr, dlsym(module, "RunInspection"));  // nothing else leaks out
  // Left loaded: what its libraries set up at load stays reachable.

  // A program without its module says so instead of crashing.
  TempDir dir;
  std::string copy = dir.Path("velmora-inspector");
  WriteFile(copy, ReadFile(VELMORA_INSPECTOR));
  chmod(copy.c_str(), 0755);
  ProcessResult r = RunProcess({copy}, Env());
  EXPECT_EQ(1, r.Status);
  EXPECT_NE(std::string::npos, r.Err.find("velmora-window.so")) << r.Err;
  // The batch mode of that copy still works.
  EXPECT_EQ(0, RunProcess({copy, "--name", "PC", "--output", dir.Path("x.si")}, Env()).Status);
}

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
  ProcessResult r = RunProcess({wine, exe, "--name", "ПК-W", "--description", "ред 1\nред 2",
                                "--output", "Z:" + path},
                               env);
  ASSERT_EQ(0, r.Status) << r.Err;

  std::string bytes = ReadFile(path);
  EXPECT_EQ(0u, bytes.find("( MachineName=\xCF\xCA-W;\r\n( MachineDescr=\xF0\xE5\xE4 1\r\n\xF0\xE5\xE4 2;\r\n"));
  ProcessResult show = Inspector({"--show", path});
  ASSERT_EQ(0, show.Status) << show.Err;
  EXPECT_NE(std::string::npos, show.Out.find("Име на компютъра: ПК-W\n"));

  CSISection file;
  ASSERT_TRUE(ReadText(bytes, &file));
  std::string inner = OpenHardware(Value(file, "Hardware"));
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

// The command line, run as the installed program is run.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <cstring>
#include <string>
#include <vector>

#include "hardware/HardwareSealKey.h"
#include "hardware/ProcessorInfo.h"
#include "si/SITextParser.h"
#include "tests/support/Process.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/SIText.h"
#include "tests/support/SealedBlock.h"
#include "tests/support/TempDir.h"

namespace {

// Env passes this key to the program, and the tests use the same one to open sealed blocks with
// OpenSealed or make them with SealedHex. Both sides must agree, or a block written by one would
// not open for the other.
const char kKey[] = "TestKey12345678";

// A plain environment: no display, a UTF-8 locale when the machine has one.
std::vector<std::string> Env(const char *key = kKey, const char *locale = "C.UTF-8") {
  // The list starts from nothing, so a variable of the test's own environment reaches the program
  // only where a test adds it by name, as the Wine test does with WINEPREFIX.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", std::string("LC_ALL=") + locale};
  // A null key leaves HARDWARE_SEAL_KEY out altogether, which is a different case from a key that
  // is set but malformed. The ExitStatuses table uses both, nullptr and "bad-key".
  if (key) env.push_back(std::string("HARDWARE_SEAL_KEY=") + key);
  return env;
}

ProcessResult Inspector(std::vector<std::string> args, const std::vector<std::string> &env = Env(),
                        const std::string &input = "") {
  // Callers give options only; the program's path goes in front as argv[0]. args is a copy, so the
  // insertion does not touch the caller's list. Tests that need a wrapper such as setpriv or a
  // copied binary call RunProcess themselves.
  args.insert(args.begin(), VELMORA_INSPECTOR);
  return RunProcess(args, env, input);
}

}  // namespace

// The result is peeled in layers: the message, the three records of the outer text, the
// hexadecimal digits, the sealed text under the same key, and last the CPU section, compared with
// a probe made in this process. A final --show run checks that the program accepts its own output.
TEST(CommandLine, BatchInspectionWritesTheFile) {
  TempDir dir;
  std::string path = dir.Path("pc.si");
  ProcessResult r =
      Inspector({"--name", "Сървър 1", "--description", "ред 1\nред 2", "--output", path});
  ASSERT_EQ(0, r.Status) << r.Err;
  // All of standard output is compared, not a part of it, so a change in the wording of the
  // success message has to be made here too.
  EXPECT_EQ(
      "Файлът с хадуерната информация е създаден успешно. Изпратете го на Велмора, за да "
      "получите своя лиценз.\n",
      r.Out);
  EXPECT_EQ("", r.Err);

  std::string bytes = ReadFile(path);
  // A find that gives 0 means the file begins with this text. The arguments came in as UTF-8,
  // while the file holds one byte per Cyrillic letter in Windows-1251, and the single "\n" of the
  // description has become "\r\n".
  EXPECT_EQ(0u, bytes.find("( MachineName=\xD1\xFA\xF0\xE2\xFA\xF0 1;\r\n"
                           "( MachineDescr=\xF0\xE5\xE4 1\r\n\xF0\xE5\xE4 2;\r\n"
                           "( Hardware="));
  CSISection file;
  ASSERT_TRUE(ReadText(bytes, &file));
  std::string hex = Value(file, "Hardware");
  // Sixteen digits are 8 bytes, so this asks for whole 8-byte blocks. An empty value would pass
  // here and in the digit check, but not later, where the opened text must hold a CPU section.
  ASSERT_EQ(0u, hex.size() % 16);
  ASSERT_EQ(std::string::npos, hex.find_first_not_of("0123456789ABCDEF"));

  // The sealed block holds this machine's description and spaces.
  std::string inner = OpenSealed(FromHex(hex), kKey);
  // Spaces fill up the last 8-byte block, so at most 7 can follow the text: 61 bytes of text take
  // 3 spaces to reach 64. They are cut off before parsing.
  size_t end = inner.find_last_not_of(' ') + 1;
  EXPECT_LT(inner.size() - end, 8u);
  CSISection machine;
  ASSERT_TRUE(ReadText(inner.substr(0, end), &machine));
  CSISection *cpu = machine.GetSection("CPU");
  ASSERT_FALSE(cpu->IsNull());
  CSISection expected;
  CProcessorInfo probe;
  // The expected values come from the same probe run now in this process, so the test carries no
  // processor values and holds on whatever machine runs it.
  probe.Inspect(&expected);
  EXPECT_EQ(Value(expected, "Type"), Value(*cpu, "Type"));
  EXPECT_EQ(Value(expected, "Level"), Value(*cpu, "Level"));
  EXPECT_EQ(Value(expected, "Revision"), Value(*cpu, "Revision"));
  // The CPU section has to be the last item of the machine's description; the order of items is
  // part of what is checked here. Revision belongs inside that section, so the next line makes
  // sure that none stands at the top level.
  EXPECT_EQ("CPU", std::string(machine.GetItem(machine.GetItemCount() - 1)->GetName().Get()));
  EXPECT_TRUE(machine.GetRecord("Revision")->IsNull());

  // The key appears nowhere.
  EXPECT_EQ(std::string::npos, (r.Out + r.Err + bytes).find(kKey));

  // --show reads it back.
  ProcessResult show = Inspector({"--show", path});
  ASSERT_EQ(0, show.Status) << show.Err;
  EXPECT_NE(std::string::npos, show.Out.find("Име на компютъра: Сървър 1\n"));
  // Later lines of a description are indented by ten columns, the width of "Описание: " (eight
  // letters, a colon and a space), so that they line up under the first one and cannot pass for a
  // label of the program.
  EXPECT_NE(std::string::npos, show.Out.find("Описание: ред 1\n          ред 2"));
  // Two hexadecimal digits make one byte, hence the halved length. --show prints only this size;
  // the next line looks for the first 16 digits to prove that the block itself is not printed.
  EXPECT_NE(std::string::npos, show.Out.find(std::to_string(hex.size() / 2) + " байта"));
  EXPECT_EQ(std::string::npos, show.Out.find(hex.substr(0, 16)));
}

TEST(CommandLine, DescriptionFromFileAndStandardInput) {
  TempDir dir;
  std::string descr = dir.Path("d.txt");
  // The text mixes both kinds of line break on purpose. "\n" must become "\r\n", and a "\r\n"
  // already there must not be doubled, so "AB\nCD\r\nEF\n" is expected back as
  // "AB\r\nCD\r\nEF\r\n", with its last break kept.
  WriteFile(descr, "AB\nCD\r\nEF\n");
  ASSERT_EQ(0,
            Inspector({"--name", "PC", "--description-file", descr, "--output", dir.Path("a.si")})
                .Status);
  ASSERT_EQ(0, Inspector({"--name", "PC", "--description-file", "-", "--output", dir.Path("b.si")},
                         Env(), "AB\nCD\r\nEF\n")
                   .Status);
  for (const char *name : {"a.si", "b.si"}) {
    CSISection file;
    ASSERT_TRUE(ReadText(ReadFile(dir.Path(name)), &file));
    EXPECT_EQ("AB\r\nCD\r\nEF\r\n", Value(file, "MachineDescr")) << name;
  }
  // The same texts give the same file, hardware included.
  EXPECT_EQ(ReadFile(dir.Path("a.si")), ReadFile(dir.Path("b.si")));

  // A description that cannot be read counts as a usage error, status 64, and the message has to
  // name the file so that the user can tell which argument was wrong.
  ProcessResult missing = Inspector(
      {"--name", "PC", "--description-file", dir.Path("none.txt"), "--output", dir.Path("c.si")});
  EXPECT_EQ(64, missing.Status);
  EXPECT_NE(std::string::npos, missing.Err.find("none.txt"));
}

TEST(CommandLine, ExitStatuses) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    const char *key;
    int status;
    // An empty string is found at position 0 of any text, so a case with "" here checks the status
    // alone.
    const char *err;  // a part of stderr
  } cases[] = {
      {{"--name", "PC", "--output", dir.Path("x.si")},
       nullptr,
       1,
       "Грешка при инспектирането на хардуера.\nКлючът за запечатване"},
      {{"--name", "PC", "--output", dir.Path("x.si")}, "bad-key", 1, "Ключът за запечатване"},
      {{"--name", "PC", "--output", dir.Path("no/such/x.si")},
       kKey,
       2,
       "Грешка при записа на файла с хадуерната информация."},
      {{"--name", "PC", "--output", dir.Root()}, kKey, 2, "Грешка при записа"},
      {{"--name", "", "--output", dir.Path("x.si")}, kKey, 64, "Задайте името на този компютър"},
      {{"--name=", "--output", dir.Path("x.si")}, kKey, 64, "Задайте името на този компютър"},
      {{"--name", "PC", "--output", ""}, kKey, 64, "--output: the file name is empty"},
      {{"--name", "PC", "--output="}, kKey, 64, "--output: the file name is empty"},
      {{"--name", "PC ✓", "--output", dir.Path("x.si")}, kKey, 64, "„✓“ (U+2713)"},
      {{"--bogus"}, kKey, 64, "--bogus"},
      {{"--name"}, kKey, 64, ""},
      {{"--name", "PC"}, kKey, 64, "--output"},
      {{"--description", "x"}, kKey, 64, "--name"},
      {{"--name", "PC", "--output", dir.Path("x.si"), "--description", "a", "--description-file",
        "b"},
       kKey,
       64,
       ""},
  };
  for (const Case &c : cases) {
    // With a key built into the program, leaving out the variable is no error, so the case that
    // expects the missing key to be reported does not apply to such a build. The malformed key is
    // still tested.
    if (c.key == nullptr && HasBuiltInHardwareSealKey()) continue;
    ProcessResult r = Inspector(c.args, Env(c.key));
    EXPECT_EQ(c.status, r.Status) << c.args[0] << " " << r.Err;
    EXPECT_NE(std::string::npos, r.Err.find(c.err)) << r.Err;
    EXPECT_EQ("", r.Out);
  }
  // All the cases write under the same folder, so one count at the end shows that no refused run
  // left a target or a temporary file behind.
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
      {"extra.si",
       "( MachineName=PC;\r\n( MachineDescr=x;\r\n( Hardware=0011223344556677;\r\n{ "
       "S;\r\n\r\n}\r\n"},
  };
  for (const Case &c : cases) {
    WriteFile(dir.Path(c.name), c.bytes);
    ProcessResult r = Inspector({"--show", dir.Path(c.name)});
    EXPECT_EQ(1, r.Status) << c.name;
    EXPECT_NE(std::string::npos, r.Err.find(c.name)) << r.Err;
  }
  // For --show an absent file has the same status, 1, as a malformed one, unlike an absent
  // description file, which gives 64.
  EXPECT_EQ(1, Inspector({"--show", dir.Path("absent.si")}).Status);

  // The counterpart of the refused files: the same three records in the right order are accepted,
  // an empty description included. The 16 digits give the "8 байта" expected below.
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
  for (const char *part :
       {"--name", "--output", "--description-file", "--show", "--probe", "--check", "--json",
        "\"stability\"", "HARDWARE_SEAL_KEY", "64", "Exit status"})
    EXPECT_NE(std::string::npos, help.Out.find(part)) << part;
  ProcessResult version = Inspector({"--version"});
  EXPECT_EQ(0, version.Status);
  EXPECT_EQ(0u, version.Out.find("velmora-inspector "));
}

// A usage line per mode, the options grouped by mode, one line each, and
// none of the parser's own "Needs:" and "Excludes:" notes.
TEST(CommandLine, HelpInTheShapeOfAGnuTool) {
  ProcessResult help = Inspector({"--help"});
  ASSERT_EQ(0, help.Status);
  // Each usage line is matched with its line break, so an option added at the end of a line fails
  // the test until the line is updated here as well.
  for (const char *usage : {"Usage: velmora-inspector --name NAME --output FILE\n",
                            "  or:  velmora-inspector --show FILE [--json]\n",
                            "  or:  velmora-inspector --probe [--json]\n",
                            "  or:  velmora-inspector --check FILE [--json]\n",
                            "  or:  velmora-inspector                  (the window)\n"})
    EXPECT_NE(std::string::npos, help.Out.find(usage)) << usage;
  EXPECT_EQ(std::string::npos, help.Out.find("Needs:"));
  EXPECT_EQ(std::string::npos, help.Out.find("Excludes:"));
  // The headings are searched with the line breaks around them, so that they match only as whole
  // lines. Their positions then bound the three groups in the table below.
  size_t write = help.Out.find("\nWriting a hardware configuration file:\n");
  size_t read = help.Out.find("\nReading a file and this machine:\n");
  size_t other = help.Out.find("\nOther options:\n");
  ASSERT_NE(std::string::npos, write);
  // These checks stop the test instead of letting it go on, because the positions are used as
  // search limits afterwards and mean nothing if a heading is missing or out of order.
  ASSERT_LT(write, read);
  ASSERT_LT(read, other);
  // Each option of its group on one line of at most 80 columns.
  struct Case {
    const char *option;
    // The option has to stand between these two positions. npos as the upper one means the group
    // runs to the end of the help.
    size_t after, before;
  } cases[] = {
      {"      --name NAME ", write, read},         {"      --output FILE ", write, read},
      {"      --description TEXT ", write, read},  {"      --description-file FILE ", write, read},
      {"      --show FILE ", read, other},         {"      --probe ", read, other},
      {"      --check FILE ", read, other},        {"      --json ", read, other},
      {"  -h, --help ", other, std::string::npos}, {"      --version ", other, std::string::npos}};
  for (const Case &c : cases) {
    // Starting at the group's heading skips the usage lines at the top, which name the same
    // options. The added "\n" ties the match to the start of a line, so the indentation is checked
    // too.
    size_t at = help.Out.find(std::string("\n") + c.option, c.after);
    ASSERT_NE(std::string::npos, at) << c.option;
    EXPECT_TRUE(at < c.before) << c.option << " is not in its group";
    // at is the line break before the option and end the one after it, so the length between them
    // is end - at - 1: breaks at 100 and 181 enclose 80 columns, which is just accepted.
    size_t end = help.Out.find('\n', at + 1);
    EXPECT_LE(end - at - 1, 80u) << c.option;
  }
}

TEST(CommandLine, Windows1251Terminal) {
  TempDir dir, locales;
  // A private copy of the locale, so the test does not depend on the
  // machine's generated locales.
  std::string locale = locales.Path("bg_BG.CP1251");
  RunProcess({"/usr/bin/localedef", "-i", "bg_BG", "-f", "CP1251", locale}, Env());
  // What decides is whether the locale was made, not how localedef ended, since it can report
  // warnings through its status and still write a usable locale.
  if (access(locale.c_str(), F_OK) != 0) GTEST_SKIP() << "localedef could not build bg_BG.CP1251";
  std::vector<std::string> env = Env(kKey, "bg_BG.CP1251");
  // LOCPATH makes the C library look for locales in the private folder; without it the name
  // bg_BG.CP1251 would be searched among the installed ones only.
  env.push_back("LOCPATH=" + locales.Root());
  // The name is given in the terminal's own bytes. As the file uses the same encoding, they must
  // arrive in it unchanged, after a conversion to the program's internal text and back.
  ProcessResult r = Inspector({"--name", "\xCF\xCA", "--output", dir.Path("x.si")}, env);
  ASSERT_EQ(0, r.Status) << r.Err;
  EXPECT_EQ(0u, ReadFile(dir.Path("x.si")).find("( MachineName=\xCF\xCA;\r\n"));
  EXPECT_EQ(0u, r.Out.find("\xD4\xE0\xE9\xEB\xFA\xF2"));  // the message in Windows-1251
}

TEST(CommandLine, FileSystemFaultsGiveStatus2AndKeepTheOldFile) {
  for (bool readOnly : {false, true}) {
    // Each round gets a disk of its own, because the first one is filled and the second is made
    // read-only. The old file has to be written before that switch, as it could not be created
    // afterwards.
    ScratchMount disk(64);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    std::string path = disk.Path("pc.si");
    WriteFile(path, "previous");
    if (readOnly) {
      ASSERT_TRUE(disk.MakeReadOnly());
    }
    // Larger than the disk when it is writable: it fills up mid-write.
    ProcessResult r = Inspector({"--name", "PC", "--description-file", "-", "--output", path},
                                Env(), std::string(readOnly ? 10 : 200000, 'd'));
    EXPECT_EQ(2, r.Status) << readOnly;
    EXPECT_NE(std::string::npos, r.Err.find("Грешка при записа на файла с хадуерната информация."));
    EXPECT_EQ("previous", ReadFile(path));
    // Only the old file may remain. A half-written temporary file would also show up here, and on
    // a full disk it would go on holding the space.
    EXPECT_EQ(1u, disk.Count());
  }
}

TEST(CommandLine, WindowModule) {
  // The module the program loads for its window exports its entry.
  void *module = dlopen(VELMORA_WINDOW_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  // RTLD_NOW resolves every function while loading, so a symbol the module lacks is reported here
  // with dlerror's text, not later at the first call.
  ASSERT_NE(nullptr, module) << dlerror();
  EXPECT_NE(nullptr, dlsym(module, "VelmoraRunWindow"));
  EXPECT_EQ(nullptr, dlsym(module, "RunInspection"));  // nothing else leaks out
  // Left loaded: what its libraries set up at load stays reachable.

  // A program without its module says so instead of crashing.
  TempDir dir;
  std::string copy = dir.Path("velmora-inspector");
  // The copy stands in a folder of its own without the module. The broken module put beside it
  // later is the one the program names, which shows that the module is looked up next to the
  // program.
  WriteFile(copy, ReadFile(VELMORA_INSPECTOR));
  // WriteFile copies the bytes and not the permissions, so the copy needs its execute bits before
  // it can be run.
  chmod(copy.c_str(), 0755);
  std::vector<std::string> display = Env();
  // Qt's offscreen platform needs no display, so the run gets past the question of the display and
  // reaches the loading of the module. Without it both runs below would end at the missing
  // display.
  display.push_back("QT_QPA_PLATFORM=offscreen");
  ProcessResult r = RunProcess({copy}, display);
  EXPECT_EQ(69, r.Status);
  EXPECT_NE(std::string::npos, r.Err.find("Прозорецът на инспектора не е инсталиран")) << r.Err;
  EXPECT_NE(std::string::npos, r.Err.find("apt install velmora-inspector-gui")) << r.Err;
  // One that is there but does not load is a fault of its own.
  WriteFile(dir.Path("velmora-window.so"), "not a shared object");
  ProcessResult broken = RunProcess({copy}, display);
  // The two faults have different statuses: 69 for a module that is not installed, where the
  // message tells how to install it, and 1 for one that is there but cannot be loaded.
  EXPECT_EQ(1, broken.Status);
  EXPECT_NE(std::string::npos, broken.Err.find("velmora-window.so")) << broken.Err;
  std::remove(dir.Path("velmora-window.so").c_str());
  // Without a display that is the answer, module or not.
  ProcessResult noDisplay = RunProcess({copy}, Env());
  EXPECT_EQ(69, noDisplay.Status) << noDisplay.Err;
  EXPECT_NE(std::string::npos, noDisplay.Err.find("Не е открит дисплей")) << noDisplay.Err;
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
  // Env starts from nothing, so what Wine needs to find its prefix and settings has to be handed
  // on by name. A variable that is not set is left out and not passed as empty.
  for (const char *name : {"WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "HOME", "LOCPATH"})
    if (const char *value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  // The loader that starts it: 32-bit Wine for the shipped program, 64-bit
  // Wine for the test build of machines that cannot run 32-bit code.
  const char *loader = std::getenv("VELMORA_WINE_LOADER");
  const char *bits = std::getenv("VELMORA_WINDOWS_BITS");
  // Only the exact text "64" selects the 64-bit expectation for the processor type; unset or
  // anything else means the 32-bit program.
  const bool win64 = bits != nullptr && std::string(bits) == "64";
  std::string wine = loader != nullptr && *loader != '\0' ? loader : "/usr/bin/wine";
  // Wine's drive Z: is by default the root of the Linux file system, so "Z:" before the path makes
  // the Windows program write the very file that is read below.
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
  // The block sealed by the Windows build is opened here with the same key, so both builds have to
  // agree on the sealing and the padding with spaces, not only on the outer text.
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

namespace {

// Runs the program through the shell, for what RunProcess cannot set up: a
// closed standard input, standard output on /dev/full, a memory limit.
ProcessResult Shell(const std::string &script, std::vector<std::string> args,
                    const std::vector<std::string> &env = Env()) {
  // The argument after the script becomes $0 and the rest $1 onwards. A script can then end with
  // exec "$0" "$@", which keeps each argument whole, puts the program in the shell's place under
  // the same limits and redirections, and makes the status the program's own.
  args.insert(args.begin(), {"/bin/sh", "-c", script, VELMORA_INSPECTOR});
  return RunProcess(args, env);
}

bool IsRoot() { return geteuid() == 0; }

// Runs args as the user nobody; false when that cannot be done here.
bool AsNobody(std::vector<std::string> *args) {
  // This is decided before args is touched, so on false the caller still has its list as it was
  // and can skip the test.
  if (!IsRoot() || access("/usr/bin/setpriv", X_OK) != 0) return false;
  // The program's path is added here already, so the list goes to RunProcess and not to Inspector,
  // which would put the path in front once more. Clearing the groups matters as much as the ids:
  // root's extra groups could still grant access.
  args->insert(args->begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                               "--clear-groups", VELMORA_INSPECTOR});
  return true;
}

// The reason comes from strerror and not from a fixed text. The leading ": " lets a caller join it
// to a path, so that path and reason are matched together.
std::string ExpectedOpenFailure(int code) { return std::string(": ") + std::strerror(code); }

}  // namespace

TEST(CommandLineOutput, TargetsThatAreNotRegularFilesAreRefused) {
  TempDir dir;
  ASSERT_EQ(0, mkfifo(dir.Path("fifo").c_str(), 0644));
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::string socketPath = dir.Path("socket");
  // sun_path is a fixed array, so a temporary folder with a very long name would not fit. The
  // check has to stand before the strcpy, which does not look at the size.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address));
  ASSERT_EQ(0, mkdir(dir.Path("folder").c_str(), 0755));
  // The target of this link is relative and so is resolved from the link's own folder. The case
  // shows that a link to a folder is refused just as the folder itself is.
  ASSERT_EQ(0, symlink("folder", dir.Path("folder-link").c_str()));

  struct Case {
    std::string path;
    mode_t type;
  } cases[] = {{"/dev/null", S_IFCHR},        {"/dev/full", S_IFCHR},
               {dir.Path("fifo"), S_IFIFO},   {socketPath, S_IFSOCK},
               {dir.Path("folder"), S_IFDIR}, {dir.Path("folder-link"), S_IFLNK}};
  for (const Case &c : cases) {
    ProcessResult r = Inspector({"--name", "PC", "--output", c.path});
    EXPECT_EQ(2, r.Status) << c.path;
    EXPECT_NE(std::string::npos,
              r.Err.find("Грешка при записа на файла с хадуерната информация.\n" + c.path +
                         ": не е обикновен файл"))
        << r.Err;
    // lstat looks at the name itself. stat would follow folder-link and report a folder, and the
    // check that the link is still a link could not be made.
    struct stat st;
    ASSERT_EQ(0, lstat(c.path.c_str(), &st)) << c.path;
    EXPECT_EQ(c.type, st.st_mode & S_IFMT) << c.path << " was replaced";
  }
  close(listener);
  // The four are the fifo, the socket, the folder and the link to it. The socket's name stays
  // after its descriptor is closed, since only an unlink removes it.
  EXPECT_EQ(4u, dir.Count());  // nothing left beside them
  EXPECT_EQ(0u, TempDir::CountIn(dir.Path("folder")));
}

TEST(CommandLineOutput, DashWritesTheFileToStandardOutput) {
  TempDir dir;
  std::string path = dir.Path("pc.si");
  // A run to an ordinary path gives the bytes to compare with, so the test needs no fixed hardware
  // data. The ";" in the description brings an escaped character into the comparison.
  ASSERT_EQ(0, Inspector({"--name", "PC", "--description", "a;b", "--output", path}).Status);
  ProcessResult r = Inspector({"--name", "PC", "--description", "a;b", "--output", "-"});
  ASSERT_EQ(0, r.Status) << r.Err;
  EXPECT_EQ(ReadFile(path), r.Out);  // the bytes alone: the message goes to stderr
  EXPECT_NE(std::string::npos, r.Err.find("създаден успешно"));
  EXPECT_EQ(1u, dir.Count());
}

TEST(CommandLineOutput, SymbolicLinksAreFollowed) {
  TempDir links, files;
  WriteFile(files.Path("real.si"), "previous");
  ASSERT_EQ(0, symlink(files.Path("real.si").c_str(), links.Path("absolute.si").c_str()));
  ASSERT_EQ(0, symlink("absolute.si", links.Path("chain.si").c_str()));
  // This link is relative and leads to a file that does not exist yet. It goes up from the links'
  // folder and down into the other one, which works because both temporary folders have the same
  // parent. The run must create new.si where the link points.
  ASSERT_EQ(
      0,
      symlink(("../" + std::filesystem::path(files.Root()).filename().string() + "/new.si").c_str(),
              links.Path("dangling.si").c_str()));
  for (const char *link : {"absolute.si", "chain.si", "dangling.si"}) {
    ProcessResult r = Inspector({"--name", link, "--output", links.Path(link)});
    ASSERT_EQ(0, r.Status) << link << r.Err;
    struct stat st;
    ASSERT_EQ(0, lstat(links.Path(link).c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " is no longer a link";
  }
  // absolute.si and chain.si both end at real.si and are written in that order, so the name found
  // in it is that of the later run, chain.si.
  EXPECT_EQ(0u, ReadFile(files.Path("real.si")).find("( MachineName=chain.si;\r\n"));
  EXPECT_EQ(0u, ReadFile(files.Path("new.si")).find("( MachineName=dangling.si;\r\n"));
  EXPECT_EQ(3u, links.Count());
  EXPECT_EQ(2u, files.Count());  // the temporary files were made, and gone, here
}

TEST(CommandLineOutput, ReplacedFileKeepsOwnerGroupAndModeButNoSpecialBits) {
  if (!IsRoot()) GTEST_SKIP() << "giving a file to another user needs root";
  TempDir dir;
  std::string path = dir.Path("pc.si");
  WriteFile(path, "previous");
  ASSERT_EQ(0, chown(path.c_str(), 65534, 65534));
  // The mode is set after the owner because a chown may clear the set-ID bits. 06751 is
  // set-user-ID and set-group-ID on top of 0751; the new content must keep the 0751 and lose the
  // two special bits.
  ASSERT_EQ(0, chmod(path.c_str(), 06751));
  ProcessResult r = Inspector({"--name", "PC", "--output", path});
  ASSERT_EQ(0, r.Status) << r.Err;
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(65534u, st.st_uid);
  EXPECT_EQ(65534u, st.st_gid);
  EXPECT_EQ(0751u, st.st_mode & 07777);
  EXPECT_EQ(0u, ReadFile(path).find("( MachineName=PC;"));
}

TEST(CommandLineOutput, FileTheUserCannotWriteIsRefused) {
  TempDir dir;
  // Replacing a file by a rename needs write permission on the folder only. With the folder open
  // to all, a refusal can come only from the file's own mode, 0444, which the program has to
  // honour by itself.
  ASSERT_EQ(0, chmod(dir.Root().c_str(), 0777));  // the folder is writable by all
  std::string path = dir.Path("pc.si");
  WriteFile(path, "previous");
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  std::vector<std::string> args = {"--name", "PC", "--output", path};
  // Root passes permission checks whatever the mode says, so the run has to be made as an ordinary
  // user to mean anything.
  if (!AsNobody(&args)) GTEST_SKIP() << "cannot run as an ordinary user here";
  ProcessResult r = RunProcess(args, Env());
  EXPECT_EQ(2, r.Status) << r.Err;
  EXPECT_NE(std::string::npos, r.Err.find(path + ExpectedOpenFailure(EACCES))) << r.Err;
  EXPECT_EQ("previous", ReadFile(path));
  EXPECT_EQ(1u, dir.Count());
}

TEST(CommandLineOutput, NamesUpToTheFileSystemLimit) {
  TempDir dir;
  // 255 bytes is the usual limit for one name on Linux. At such lengths a temporary name made by
  // adding to the target's would be too long, so the program must form it in another way.
  for (size_t length : {247u, 248u, 255u}) {
    // Three characters go to ".si", so the whole name has exactly the wanted length: for 255 it is
    // 252 letters and the ending.
    std::string name = std::string(length - 3, 'n') + ".si";
    ProcessResult r = Inspector({"--name", "PC", "--output", dir.Path(name)});
    EXPECT_EQ(0, r.Status) << length << r.Err;
    EXPECT_EQ(0u, ReadFile(dir.Path(name)).find("( MachineName=PC;")) << length;
  }
  EXPECT_EQ(3u, dir.Count());
}

namespace {

// Runs the program on args with the kernel holding it (fanotify) at the
// first open of a file in folder whose name starts with prefix; act runs
// then, and the program goes on once act has returned. Returns the wait
// status, or -1 when fanotify is not available here.
int HoldAtOpen(const std::string &folder, const std::string &prefix, std::vector<std::string> args,
               const std::function<void(pid_t)> &act, bool *held) {
  *held = false;
  // The content class is what allows permission events, which keep the opening process waiting
  // until they are answered. Asking for it needs privileges, so a failure here means the test
  // cannot run on this system and is no fault of the program.
  int watch = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
  if (watch < 0) return -1;
  // The mark covers files directly in folder, not those further down. It is set before the fork,
  // so that no open by the program can come before the watch.
  if (fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                    folder.c_str()) != 0) {
    close(watch);
    return -1;
  }
  args.insert(args.begin(), VELMORA_INSPECTOR);
  std::vector<std::string> env = Env();
  pid_t pid = fork();
  if (pid == 0) {
    // The program's three streams go to /dev/null, so its messages do not mix with the test's
    // output and its result is judged by the files and the wait status.
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // execve takes arrays of pointers that end with a null. The pointers lead into args and env,
    // which therefore have to stay unchanged until the call.
    std::vector<char *> argv, envp;
    for (std::string &arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    for (std::string &e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit leaves at once, without flushing buffers or running
    // exit handlers that the child has inherited from the test process.
    _exit(127);
  }
  while (!*held) {
    struct pollfd poller = {watch, POLLIN, 0};
    // One minute without an event ends the loop with *held still false, which callers check before
    // they trust any other result. A program that never opens such a file thus fails the test
    // instead of hanging it.
    if (poll(&poller, 1, 60000) != 1) break;  // it never opened such a file
    fanotify_event_metadata events[8];
    ssize_t n = read(watch, events, sizeof events);
    if (n <= 0) break;
    for (fanotify_event_metadata *e = events; FAN_EVENT_OK(e, n); e = FAN_EVENT_NEXT(e, n)) {
      char link[64], opened[4096] = {};
      // An event carries an open descriptor and not a name, so the path is read from the link that
      // /proc keeps for that descriptor. readlink adds no terminating zero, hence the use of its
      // length.
      std::snprintf(link, sizeof link, "/proc/self/fd/%d", e->fd);
      ssize_t length = readlink(link, opened, sizeof opened - 1);
      std::string name = length > 0 ? std::string(opened, length) : std::string();
      // Only the last part of the path counts. Without a slash rfind gives npos, the + 1 wraps to
      // 0 and the whole text is kept.
      name = name.substr(name.rfind('/') + 1);
      // Opens by other processes and of other names are just allowed; act runs once, at the first
      // match. As nobody answers events while it runs, act must not open a file in the watched
      // folder, or it would wait for an answer that comes only after its return.
      if (!*held && e->pid == pid && name.compare(0, prefix.size(), prefix) == 0) {
        act(pid);
        *held = true;
      }
      // Each event needs its answer, those of unrelated processes too, since whoever made the open
      // is blocked until then. The descriptor that came with the event belongs to this process and
      // is closed here.
      fanotify_response answer = {e->fd, FAN_ALLOW};
      if (write(watch, &answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) break;
      close(e->fd);
    }
  }
  close(watch);  // any open still held is allowed
  int status = 0;
  // The wait has to come after the close above: a program still held at an open would otherwise
  // never end. The raw wait status is returned, so callers take it apart with WIFEXITED and
  // WEXITSTATUS.
  waitpid(pid, &status, 0);
  return status;
}

// Runs a shell command as the attacker, uid and gid 4242.
int AsAttacker(const std::string &script, const std::vector<std::string> &args) {
  // The ids are plain numbers and need no account on the machine. The last "sh" becomes the
  // script's $0, so args start at $1. The status lets the caller check that the swap really took
  // place.
  std::vector<std::string> argv = {
      "/usr/bin/setpriv", "--reuid=4242", "--regid=4242", "--clear-groups",
      "/bin/sh",          "-c",           script,         "sh"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, Env()).Status;
}

struct FileState {
  uid_t Owner;
  mode_t Mode;
  std::string Content;
  bool operator==(const FileState &other) const {
    // Owner, mode with the file type, and content make up the comparison. Times are left out, so
    // merely reading the file does not count as a change.
    return Owner == other.Owner && Mode == other.Mode && Content == other.Content;
  }
};

FileState StateOf(const std::string &path) {
  struct stat st = {};
  // If the path is a link, owner and mode are those of the link itself while the content is read
  // through it. For a path that is gone, st stays all zero, which no existing file's mode equals.
  lstat(path.c_str(), &st);
  return {st.st_uid, st.st_mode, ReadFile(path)};
}

}  // namespace

// A signal that arrives while the file is being written removes the
// temporary file, leaves the target as it was and ends with 128 + signal:
// every signal that would end the program and can be caught. The kernel
// holds the program at the open of its temporary file while the signal is
// sent, so the signal meets it there every time.
TEST(CommandLineOutput, SignalDuringTheWriteLeavesNothingBehind) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                     SIGPROF, SIGPIPE, SIGXCPU, SIGSYS, SIGRTMIN}) {
    TempDir dir;
    std::string path = dir.Path("pc.si");
    WriteFile(path, "previous");
    bool held = false;
    // ".velmora-" is how the name of the program's temporary file starts, so the signal is sent
    // when the write has begun and the target is not yet replaced.
    int status = HoldAtOpen(
        dir.Root(), ".velmora-", {"--name", "PC", "--output", path},
        [signal](pid_t pid) { kill(pid, signal); }, &held);
    if (status < 0) GTEST_SKIP() << "fanotify is not available here: " << std::strerror(errno);
    ASSERT_TRUE(held) << "the program never opened its temporary file";
    // A program ended by the signal's default action would not count as exited. It has to catch
    // the signal, clean up and exit by itself with 128 plus the number: 130 for SIGINT, which is
    // 2, and 143 for SIGTERM, which is 15.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(128 + signal, WEXITSTATUS(status));
    EXPECT_EQ("previous", ReadFile(path));
    EXPECT_EQ(1u, dir.Count()) << "signal " << signal;
  }
}

// The attack on a root run in a shared sticky folder such as /tmp: the user
// who owns the old file swaps it for a link to a file of root's while the
// program writes. Held at each moment of the write, the swap changes
// nothing outside the target: the new file takes the link's place.
TEST(CommandLineOutput, TargetSwappedForALinkDuringTheWrite) {
  if (!IsRoot() || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv, to act as another user";
  // Two moments are tried: the open of the old target, before anything is written, and the open of
  // the temporary file, just before the new content goes in.
  for (const char *moment : {"pc.si", ".velmora-"}) {
    TempDir shared, elsewhere;
    // In a sticky folder a name can be removed only by the owner of the file or of the folder, or
    // by root. The target is therefore given to user 4242 below, so that this user may make the
    // swap.
    ASSERT_EQ(0, chmod(shared.Root().c_str(), 01777));
    std::string target = shared.Path("pc.si"), secret = elsewhere.Path("shadow");
    WriteFile(secret, "root's own");
    ASSERT_EQ(0, chmod(secret.c_str(), 0600));
    WriteFile(target, "previous");
    ASSERT_EQ(0, chown(target.c_str(), 4242, 4242));
    ASSERT_EQ(0, chmod(target.c_str(), 0666));
    // The state is taken once owner, mode and content are set up, so a later difference can come
    // only from the run.
    FileState before = StateOf(secret);
    bool held = false;
    int status = HoldAtOpen(
        shared.Root(), moment, {"--name", "PC", "--output", target},
        [&](pid_t) {
          EXPECT_EQ(0, AsAttacker("rm -f \"$1\" && ln -s \"$2\" \"$1\"", {target, secret}));
        },
        &held);
    if (status < 0) GTEST_SKIP() << "fanotify is not available here";
    // Without this check a run in which the swap never happened would pass all the rest.
    ASSERT_TRUE(held) << moment;
    EXPECT_TRUE(WIFEXITED(status)) << moment;
    EXPECT_TRUE(before == StateOf(secret)) << moment << ": the file elsewhere was changed";
    struct stat st;
    // lstat shows what stands at the name itself: a regular file, so the link was replaced and not
    // written through. With stat a link to a regular file would pass as well.
    ASSERT_EQ(0, lstat(target.c_str(), &st)) << moment;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << moment;
    EXPECT_EQ(0u, ReadFile(target).find("( MachineName=PC;")) << moment;
    EXPECT_EQ(1u, shared.Count()) << moment;
  }
}

// The same attack one level up: the user who owns the target's folder
// swaps that folder for a link to a folder of root's while the program
// writes. The folder is held open, so the file lands in the folder the
// path named at the start.
TEST(CommandLineOutput, TargetFolderSwappedForALinkDuringTheWrite) {
  if (!IsRoot() || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv, to act as another user";
  for (const char *moment : {"pc.si", ".velmora-"}) {
    TempDir shared, elsewhere;
    ASSERT_EQ(0, chmod(shared.Root().c_str(), 01777));
    std::string folder = shared.Path("d"), target = folder + "/pc.si";
    // The file elsewhere has the same name as the target. If the program looked up the full path
    // again after the swap, it would go through the link and land exactly on this file.
    std::string secret = elsewhere.Path("pc.si");
    WriteFile(secret, "root's own");
    ASSERT_EQ(0, chmod(secret.c_str(), 0600));
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    WriteFile(target, "previous");
    // The folder stands in a sticky one, so user 4242 must own it to be able to rename it. The
    // target's ownership is set separately.
    ASSERT_EQ(0, chown(folder.c_str(), 4242, 4242));
    ASSERT_EQ(0, chown(target.c_str(), 4242, 4242));
    FileState before = StateOf(secret);
    bool held = false;
    int status = HoldAtOpen(
        folder, moment, {"--name", "PC", "--output", target},
        [&](pid_t) {
          EXPECT_EQ(0, AsAttacker("mv \"$1\" \"$1.old\" && ln -s \"$2\" \"$1\"",
                                  {folder, elsewhere.Root()}));
        },
        &held);
    if (status < 0) GTEST_SKIP() << "fanotify is not available here";
    ASSERT_TRUE(held) << moment;
    EXPECT_TRUE(WIFEXITED(status)) << moment;
    EXPECT_TRUE(before == StateOf(secret)) << moment << ": the file elsewhere was changed";
    EXPECT_EQ(1u, elsewhere.Count()) << moment;
    // The script renamed the folder to "d.old" before it put the link in its place. The new
    // content must be in the renamed folder, and the count below shows that the temporary file is
    // gone from there too.
    EXPECT_EQ(0u, ReadFile(folder + ".old/pc.si").find("( MachineName=PC;")) << moment;
    EXPECT_EQ(1u, TempDir::CountIn(folder + ".old")) << moment;
  }
}

// Links are followed as the kernel follows them (fs.protected_symlinks): in
// a sticky folder that anyone may write, only a link of the folder's owner
// or of the one following it; a link that names a folder of the path as
// much as one that names the file.
TEST(CommandLineOutput, LinksInSharedStickyFolders) {
  if (!IsRoot()) GTEST_SKIP() << "giving a link to another user needs root";
  struct Case {
    mode_t folderMode;
    uid_t folderOwner, linkOwner;
    // The owner rule applies only when the folder is both sticky and writable by all. With 01777,
    // a link of 4242 in root's folder is not followed, one of the folder's owner or of root, who
    // runs the program, is. With 0777 or 0755 the owner of the link does not matter.
    bool followed;
  } cases[] = {{01777, 0, 4242, false}, {01777, 0, 0, true},        {01777, 4242, 4242, true},
               {01777, 4242, 0, true},  {01777, 4242, 4243, false}, {0777, 0, 4242, true},
               {0755, 0, 4242, true}};
  // Where the link stands: the file itself, its folder, the folder above.
  for (const char *below : {"", "/real.si", "/sub/real.si"}) {
    for (const Case &c : cases) {
      TempDir shared, elsewhere;
      ASSERT_EQ(0, chmod(shared.Root().c_str(), c.folderMode));
      ASSERT_EQ(0, chown(shared.Root().c_str(), c.folderOwner, c.folderOwner));
      ASSERT_EQ(0, mkdir(elsewhere.Path("sub").c_str(), 0755));
      std::string link = shared.Path("pc.si"), target = link + below;
      // With an empty below the link names the file itself; otherwise it names the folder and the
      // path goes on past it. For "/sub/real.si" the target is pc.si/sub/real.si, which ends at
      // sub/real.si in the other folder.
      std::string named = *below == '\0' ? elsewhere.Path("real.si") : elsewhere.Root();
      std::string file = elsewhere.Root() + (*below == '\0' ? "/real.si" : below);
      WriteFile(file, "previous");
      ASSERT_EQ(0, symlink(named.c_str(), link.c_str()));
      // lchown changes the owner of the link itself; chown would follow it and change the file or
      // folder behind it, and the rule under test looks at the link's owner.
      ASSERT_EQ(0, lchown(link.c_str(), c.linkOwner, c.linkOwner));
      ProcessResult r = Inspector({"--name", "PC", "--output", target});
      std::string what = target + " " + std::to_string(c.folderMode) + "/" +
                         std::to_string(c.folderOwner) + "/" + std::to_string(c.linkOwner);
      EXPECT_EQ(c.followed ? 0 : 2, r.Status) << what << r.Err;
      EXPECT_EQ(c.followed, ReadFile(file) != "previous") << what;
      if (!c.followed) {
        EXPECT_NE(std::string::npos, r.Err.find(link + ": символната връзка не се следва"))
            << r.Err;
      }
      struct stat st;
      ASSERT_EQ(0, lstat(link.c_str(), &st));
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << what;
      EXPECT_EQ(1u, shared.Count()) << what;
      bool deep = std::strcmp(below, "/sub/real.si") == 0;
      // The folder sub is there in every case. real.si stands beside it, which makes two entries,
      // or inside it, which leaves one; a temporary file left behind would raise one of the
      // counts.
      EXPECT_EQ(deep ? 1u : 2u, elsewhere.Count()) << what;
      EXPECT_EQ(deep ? 1u : 0u, TempDir::CountIn(elsewhere.Path("sub"))) << what;
    }
  }
}

// A path that cannot be written says why, naming the part of the path that
// is at fault; nothing in /proc is a file to replace.
TEST(CommandLineOutput, ReasonsNameThePartAtFault) {
  TempDir dir;
  WriteFile(dir.Path("file"), "text");
  // symlink does not look at what it points to, so each of the two can be made though the other is
  // missing or leads back. Following them never ends, which the kernel reports as ELOOP.
  ASSERT_EQ(0, symlink("loop-b", dir.Path("loop-a").c_str()));
  ASSERT_EQ(0, symlink("loop-a", dir.Path("loop-b").c_str()));
  // The link leads to a missing folder inside another missing folder. The message must name
  // "gone", the first part that is absent once the link is followed, and not the link or the last
  // part.
  ASSERT_EQ(0, symlink("gone/deeper", dir.Path("dangling").c_str()));
  struct Case {
    // The shown text is the part at fault with its reason. "missing/.." is in the table because
    // shortening it as text would give an existing folder; walked part by part, it fails at
    // "missing".
    std::string target, shown;
  } cases[] = {
      {dir.Path("loop-a/x.si"), ": " + std::string(std::strerror(ELOOP))},
      {dir.Path("loop-a"), dir.Path("loop-a: ") + std::strerror(ELOOP)},
      {dir.Path("dangling/x.si"), dir.Path("gone: ") + std::strerror(ENOENT)},
      {dir.Path("file/x.si"), dir.Path("file: ") + std::strerror(ENOTDIR)},
      {dir.Path("missing/.."), dir.Path("missing: ") + std::strerror(ENOENT)},
      {dir.Path("missing/x.si"), dir.Path("missing: ") + std::strerror(ENOENT)},
      {"/proc/self/comm", "/proc/self/comm: не е обикновен файл"},
      {"/proc/1/comm", "/proc/1/comm: не е обикновен файл"},
  };
  for (const Case &c : cases) {
    ProcessResult r = Inspector({"--name", "PC", "--output", c.target});
    EXPECT_EQ(2, r.Status) << c.target << r.Err;
    EXPECT_NE(std::string::npos, r.Err.find(c.shown)) << c.target << "\n" << r.Err;
  }
  // The file and the three links made at the start; no target and no temporary file has been
  // added.
  EXPECT_EQ(4u, dir.Count());
}

// An append-only or immutable folder would keep the temporary file for
// good: such a folder is refused, naming it, before anything is made there.
TEST(CommandLineOutput, AppendOnlyOrImmutableFolderIsRefused) {
  if (!IsRoot() || access("/usr/bin/chattr", X_OK) != 0)
    GTEST_SKIP() << "needs root and chattr, to lock a folder";
  for (const char *flag : {"+a", "+i"}) {
    for (bool exists : {false, true}) {
      TempDir dir;
      std::string path = dir.Path("pc.si");
      if (exists) WriteFile(path, "previous");
      if (RunProcess({"/usr/bin/chattr", flag, dir.Root()}, Env()).Status != 0)
        GTEST_SKIP() << "chattr " << flag << " is not supported on " << dir.Root();
      ProcessResult r = Inspector({"--name", "PC", "--output", path});
      // Count and content are read while the flag still stands, and the flag is taken off before
      // they are judged. As long as it stands nothing in the folder can be deleted, so the folder
      // could not be cleaned up.
      unsigned left = dir.Count();
      std::string content = ReadFile(path);
      // flag + 1 skips the sign, so "+a" gives "-a" and "+i" gives "-i".
      RunProcess({"/usr/bin/chattr", std::string("-") + (flag + 1), dir.Root()}, Env());
      EXPECT_EQ(2, r.Status) << flag << r.Err;
      EXPECT_NE(std::string::npos, r.Err.find(dir.Root() + ": в папката може само да се добавя"))
          << r.Err;
      EXPECT_EQ(exists ? 1u : 0u, left) << flag << ": a file was left behind";
      EXPECT_EQ(exists ? "previous" : "", content) << flag;
    }
  }
}

// The folder is looked up once: renamed while the file is written, the file
// still lands in it, and nothing is left behind.
TEST(CommandLineOutput, FolderRenamedDuringTheWrite) {
  TempDir dir;
  std::string folder = dir.Path("a"), moved = dir.Path("b");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  WriteFile(folder + "/pc.si", "previous");
  bool held = false;
  // The rename happens after the folder was looked up and before the new content is put in place.
  // A second lookup by path would fail, or would need a new folder "a"; the last count shows there
  // is none.
  int status = HoldAtOpen(
      folder, ".velmora-", {"--name", "PC", "--output", folder + "/pc.si"},
      [&](pid_t) { ASSERT_EQ(0, rename(folder.c_str(), moved.c_str())); }, &held);
  if (status < 0) GTEST_SKIP() << "fanotify is not available here";
  ASSERT_TRUE(held);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(0u, ReadFile(moved + "/pc.si").find("( MachineName=PC;"));
  EXPECT_EQ(1u, TempDir::CountIn(moved));
  EXPECT_EQ(1u, dir.Count());
}

// Names of this process's descriptors are streams, as "-" is: written to,
// never replaced. A link that leads into /proc is not followed there.
TEST(CommandLineOutput, DescriptorNamesAreWrittenAsStreams) {
  TempDir dir;
  std::string log = dir.Path("audit.log"), reference = dir.Path("pc.si");
  ASSERT_EQ(0, Inspector({"--name", "PC", "--output", reference}).Status);
  for (const char *target : {"/dev/stdout", "/proc/self/fd/1", "/dev/fd/1", "/dev/fd/3"}) {
    // The log is reset for each target, so every round starts from the same earlier line, which
    // must survive. A program that replaced or truncated the file would lose it.
    WriteFile(log, "earlier lines\n");
    std::string redirect = std::strcmp(target, "/dev/fd/3") == 0 ? " 3>>\"$log\"" : " >>\"$log\"";
    // The first argument is the log: the script keeps it in a variable and shifts it away, so "$@"
    // holds the program's arguments alone. The log is opened for appending by the shell, and the
    // program only knows the descriptor.
    ProcessResult r = Shell("log=$1; shift; exec \"$0\" \"$@\"" + redirect,
                            {log, "--name", "PC", "--output", target});
    EXPECT_EQ(0, r.Status) << target << r.Err;
    EXPECT_EQ("earlier lines\n" + ReadFile(reference), ReadFile(log)) << target;
    // The message goes where the file's bytes do not.
    bool onOutput = std::strcmp(target, "/dev/fd/3") == 0;
    EXPECT_NE(std::string::npos, (onOutput ? r.Out : r.Err).find("създаден успешно")) << target;
  }
  // Nothing is opened as descriptor 9, so the write has no stream to go to. It must be reported
  // under the name the user gave, with status 2.
  ProcessResult closed = Inspector({"--name", "PC", "--output", "/dev/fd/9"});
  EXPECT_EQ(2, closed.Status);
  EXPECT_NE(std::string::npos, closed.Err.find("/dev/fd/9: " + std::string(std::strerror(EBADF))))
      << closed.Err;
  WriteFile(log, "earlier lines\n");
  // The same descriptor reached through a link with an ordinary name is refused. Standard output
  // leads to the log in this run, so the unchanged log proves that nothing was written through the
  // link.
  ASSERT_EQ(0, symlink("/proc/self/fd/1", dir.Path("out.si").c_str()));
  ProcessResult linked = Shell("log=$1; shift; exec \"$0\" \"$@\" >>\"$log\"",
                               {log, "--name", "PC", "--output", dir.Path("out.si")});
  EXPECT_EQ(2, linked.Status) << linked.Err;
  EXPECT_NE(std::string::npos, linked.Err.find("не е обикновен файл")) << linked.Err;
  EXPECT_EQ("earlier lines\n", ReadFile(log));
  EXPECT_EQ(3u, dir.Count());
}

// A file-size limit fails the write (status 2, with the reason) instead of
// ending the program, and the old file stays.
TEST(CommandLineOutput, FileSizeLimitIsAWriteError) {
  TempDir dir;
  std::string path = dir.Path("pc.si");
  WriteFile(path, "previous");
  // With a limit of 0 blocks no byte can go into a file. The system also sends SIGXFSZ, which by
  // default ends the process; only if the program does not die of it can the write fail with EFBIG
  // and be reported.
  ProcessResult r = Shell("ulimit -f 0 && exec \"$0\" \"$@\"", {"--name", "PC", "--output", path});
  EXPECT_EQ(2, r.Status) << r.Err;
  EXPECT_NE(std::string::npos, r.Err.find(path + ": " + std::strerror(EFBIG))) << r.Err;
  EXPECT_EQ("previous", ReadFile(path));
  EXPECT_EQ(1u, dir.Count());
}

// A replaced file keeps its extended attributes: user attributes and POSIX
// ACLs (security labels go the same way, where a security module sets them).
TEST(CommandLineOutput, ReplacedFileKeepsExtendedAttributes) {
  TempDir dir;
  std::string path = dir.Path("pc.si");
  WriteFile(path, "previous");
  // The length 4 covers "kept" without a terminating zero. File systems differ in their support
  // for user attributes, so a refusal here skips the test.
  if (setxattr(path.c_str(), "user.velmora.note", "kept", 4, 0) != 0)
    GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
  bool acl = access("/usr/bin/setfacl", X_OK) == 0 &&
             RunProcess({"/usr/bin/setfacl", "-m", "u:65534:r", path}, Env()).Status == 0;
  ASSERT_EQ(
      0,
      RunProcess({"/usr/bin/setfattr", "-n", "user.second", "-v", "0x00ff", path}, Env()).Status);
  // A missing attribute is recorded as "-", so a list can be compared even where ACLs are not
  // available. Values are taken with their length because one of them, 0x00ff, begins with a zero
  // byte.
  auto Attributes = [](const std::string &file) {
    std::vector<std::string> values;
    for (const char *name : {"user.velmora.note", "user.second", "system.posix_acl_access"}) {
      char value[256];
      ssize_t n = getxattr(file.c_str(), name, value, sizeof value);
      values.push_back(n < 0 ? std::string("-") : std::string(value, n));
    }
    return values;
  };
  std::vector<std::string> before = Attributes(path);
  ASSERT_EQ(0, Inspector({"--name", "PC", "--output", path}).Status);
  EXPECT_EQ(0u, ReadFile(path).find("( MachineName=PC;"));
  EXPECT_EQ(before, Attributes(path));
  // Makes sure that the comparison above was of real values: two lists with nothing but "-" would
  // be equal as well.
  EXPECT_EQ("kept", before[0]);
  if (acl) {
    ProcessResult shown = RunProcess({"/usr/bin/getfacl", "-c", path}, Env());
    EXPECT_NE(std::string::npos, shown.Out.find("user:nobody:r--")) << shown.Out;
  }
  EXPECT_EQ(1u, dir.Count());
}

// Every path and text printed is shown safe for a terminal, errors
// included: control characters and bytes that are not UTF-8 as escapes,
// and a path on one line, whatever line breaks it holds.
TEST(CommandLinePrints, PathsInErrorsAreEscaped) {
  TempDir dir;
  ASSERT_EQ(0, mkfifo(dir.Path("a\x1b]0;b\x07").c_str(), 0644));
  const std::string forged = "\nМашината съвпада с файла.\r\n\t";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string shown;
    // The number of line breaks in all of standard error, so a path that broke its line would
    // raise it. Messages that put the path or a hint on a second line have 2, the others 1.
    size_t lines;
  } cases[] = {
      {{"--name", "PC", "--output", dir.Path("\x1b[31m\x07\xff/x.si")},
       2,
       dir.Path("\\x1B[31m\\x07\\xFF: ") + std::strerror(ENOENT),
       2},
      {{"--name", "PC", "--output", dir.Path("a\x1b]0;b\x07")},
       2,
       dir.Path("a\\x1B]0;b\\x07: не е обикновен файл"),
       2},
      {{"--show", dir.Path("\xc0\xaf\xed\xa0\x80.si")}, 1, "\\xC0\\xAF\\xED\\xA0\\x80.si", 1},
      {{"--bogus\x1b[2J"}, 64, "--bogus\\x1B[2J", 2},
      {{"--name", "PC", "--output", dir.Path(forged + "/x.si")},
       2,
       dir.Path("\\nМашината съвпада с файла.\\r\\n\\t: ") + std::strerror(ENOENT),
       2},
      {{"--show", dir.Path(forged)},
       1,
       "„" + dir.Path("\\nМашината съвпада с файла.\\r\\n\\t“"),
       1},
      {{"--check", dir.Path("a\\" + forged)},
       1,
       "„" + dir.Path("a\\\\nМашината съвпада с файла.\\r\\n\\t“"),
       1},
      {{"--description-file", dir.Path(forged), "--name", "PC", "--output", dir.Path("x.si")},
       64,
       "„" + dir.Path("\\nМашината съвпада с файла.\\r\\n\\t“"),
       1},
      {{"--bogus" + forged}, 64, "--bogus\\nМашината съвпада с файла.\\r\\n\\t", 2},
  };
  for (const Case &c : cases) {
    ProcessResult r = Inspector(c.args);
    EXPECT_EQ(c.status, r.Status) << r.Err;
    EXPECT_NE(std::string::npos, r.Err.find(c.shown)) << r.Err;
    // The messages' own Cyrillic letters and quotes contain none of these bytes in UTF-8, so one
    // that turns up must have come from the path unescaped.
    EXPECT_EQ(std::string::npos, r.Err.find_first_of("\x1b\x07\xff\xc0\xed\r\t")) << r.Err;
    EXPECT_EQ(c.lines, static_cast<size_t>(std::count(r.Err.begin(), r.Err.end(), '\n'))) << r.Err;
    EXPECT_EQ("", r.Out);
  }
}

TEST(CommandLineInput, UnreadableOrOversizedInputs) {
  TempDir dir;
  // The length is given because a string made from the literal alone would end at the zero byte: 6
  // letters, the zero and 5 letters make 12.
  WriteFile(dir.Path("nul.txt"), std::string("before\0after", 12));
  struct Case {
    std::vector<std::string> args;
    int status;
    // /dev/zero never ends, so its size limit has to be applied while reading; waiting for the end
    // of the file would never finish. The same faults give 1 for --show and 64 for a description,
    // which counts as part of the usage.
    std::string err;
  } cases[] = {
      {{"--show", "/dev/zero"}, 1, "„/dev/zero“ не може да бъде прочетен: по-голям е от 33 MiB."},
      {{"--name", "PC", "--description-file", "/dev/zero", "--output", dir.Path("x.si")},
       64,
       "„/dev/zero“ не може да бъде прочетен: по-голям е от 16 MiB."},
      {{"--name", "PC", "--description-file", dir.Path("nul.txt"), "--output", dir.Path("x.si")},
       64,
       "„" + dir.Path("nul.txt") + "“ не може да бъде прочетен: съдържа нулев байт."},
      {{"--name", "PC", "--description-file", dir.Root(), "--output", dir.Path("x.si")},
       64,
       "„" + dir.Root() + "“ не може да бъде прочетен: " + std::strerror(EISDIR)},
      {{"--name", "PC", "--description-file", "/proc/self/mem", "--output", dir.Path("x.si")},
       64,
       std::string("„/proc/self/mem“ не може да бъде прочетен: ") + std::strerror(EIO)},
      {{"--show", dir.Root()},
       1,
       "не може да бъде прочетен: " + std::string(std::strerror(EISDIR))},
  };
  for (const Case &c : cases) {
    ProcessResult r = Inspector(c.args);
    EXPECT_EQ(c.status, r.Status) << c.args[1] << r.Err;
    EXPECT_NE(std::string::npos, r.Err.find(c.err)) << r.Err;
  }
  // "<&-" starts the program with standard input closed, so the read fails with EBADF. It has to
  // be an error and must not pass for an empty description.
  ProcessResult closed = Shell("exec \"$0\" \"$@\" <&-", {"--name", "PC", "--description-file", "-",
                                                          "--output", dir.Path("x.si")});
  EXPECT_EQ(64, closed.Status);
  EXPECT_NE(std::string::npos, closed.Err.find("стандартния вход не може да бъде прочетено: " +
                                               std::string(std::strerror(EBADF))))
      << closed.Err;
  EXPECT_EQ(1u, dir.Count());
}

TEST(CommandLineInput, ByteOrderMarkOfADescriptionFileIsDropped) {
  TempDir dir;
  WriteFile(dir.Path("notepad.txt"), "\xEF\xBB\xBFред 1\r\nред 2");
  // The mark is U+FEFF, which Windows-1251 cannot hold. If it were kept as the first character of
  // the description, the text could not be written in the file's encoding.
  ProcessResult r = Inspector({"--name", "PC", "--description-file", dir.Path("notepad.txt"),
                               "--output", dir.Path("x.si")});
  ASSERT_EQ(0, r.Status) << r.Err;
  EXPECT_NE(
      std::string::npos,
      ReadFile(dir.Path("x.si")).find("( MachineDescr=\xF0\xE5\xE4 1\r\n\xF0\xE5\xE4 2;\r\n"));
}

TEST(CommandLineInput, RunningOutOfMemoryIsReportedNotAborted) {
  TempDir dir;
  // 15 MiB stays under the 16 MiB limit for descriptions, so the size check lets the text through
  // and the memory limit below is what stops the run.
  WriteFile(dir.Path("big.txt"), std::string(15 * 1024 * 1024, 'd'));
  std::vector<std::string> args = {
      "--name", "PC", "--description-file", dir.Path("big.txt"), "--output", dir.Path("x.si")};
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer reserves more address space than any limit allows, and its
  // operator new ends the process instead of throwing.
  GTEST_SKIP() << "a memory limit cannot be set under AddressSanitizer";
#endif
  // ulimit -v counts in KiB, so the program gets 64 MiB of address space, its libraries included.
  // Status 1 with a message shows that the failed allocation was caught; an abort would end the
  // program by a signal.
  ProcessResult r = Shell("ulimit -v 65536 && exec \"$0\" \"$@\"", args);
  EXPECT_EQ(1, r.Status) << r.Err;
  EXPECT_NE(std::string::npos, r.Err.find("Няма достатъчно памет за завършване на операцията."))
      << r.Err;
  EXPECT_EQ(1u, dir.Count());
}

TEST(CommandLineShow, AcceptsExactlyWhatTheWriterWrites) {
  TempDir dir;
  // Long, escaped and multi-line texts: what the writer writes reads back.
  std::string description;
  // Seven hundred lines with the characters that have a meaning in the format, such as ";", "{"
  // and the backslash. The last line, number 699, is looked for below, so a text cut off along the
  // way would be noticed.
  for (int i = 0; i < 700; i++) description += "ред; {x} = (y) \\ " + std::to_string(i) + "\n";
  std::string path = dir.Path("pc.si");
  ASSERT_EQ(
      0, Inspector({"--name", "PC\\ (1)", "--description", description, "--output", path}).Status);
  ProcessResult good = Inspector({"--show", path});
  ASSERT_EQ(0, good.Status) << good.Err;
  EXPECT_NE(std::string::npos, good.Out.find("Име на компютъра: PC\\ (1)\n"));
  EXPECT_NE(std::string::npos, good.Out.find("\n          ред; {x} = (y) \\ 699\n"));

  // head and hardware together make a well-formed file. Each case adds, drops or changes something
  // in it, so the expected reason can be put down to that one deviation.
  const std::string head = "( MachineName=PC;\r\n( MachineDescr=x;\r\n";
  const std::string hardware = "( Hardware=0011223344556677;\r\n";
  struct Case {
    const char *name;
    std::string bytes;
    const char *reason;
  } cases[] = {
      {"fourth.si", head + hardware + "( MachineName=Other;\r\n",
       "във вида, в който инспекторът записва"},
      {"section.si", head + hardware + "{ S;\r\n\r\n}\r\n", "очакват се точно записите"},
      {"junk.si", head + "junk\r\n" + hardware, "във вида, в който инспекторът записва"},
      {"brace.si", head + "}\r\n" + hardware, "във вида, в който инспекторът записва"},
      {"escape.si", "( MachineName=P\\q;\r\n( MachineDescr=x;\r\n" + hardware,
       "във вида, в който инспекторът записва"},
      {"nocrlf.si", head + "( Hardware=0011223344556677;", "свършва по средата"},
      {"emptyhw.si", head + "( Hardware=;\r\n", "непразен шестнадесетичен"},
      {"lowerhex.si", head + "( Hardware=0011223344556677aa;\r\n", "8-байтови блокове"},
      {"bom.si", "\xEF\xBB\xBF" + head + hardware, "във вида, в който инспекторът записва"},
  };
  for (const Case &c : cases) {
    WriteFile(dir.Path(c.name), c.bytes);
    ProcessResult r = Inspector({"--show", dir.Path(c.name)});
    EXPECT_EQ(1, r.Status) << c.name;
    EXPECT_NE(std::string::npos, r.Err.find(c.name)) << r.Err;
    EXPECT_NE(std::string::npos, r.Err.find(c.reason)) << c.name << ": " << r.Err;
    EXPECT_EQ("", r.Out);
  }
}

TEST(CommandLineShow, ControlCharactersAreShownEscaped) {
  TempDir dir;
  std::string path = dir.Path("hostile.si");
  // The bytes are written directly, because the program refuses to write control characters itself
  // and only a file from elsewhere can hold them. "\\;" is the format's escape for a ";" inside a
  // value and is shown as a plain ";".
  WriteFile(path,
            "( MachineName=\x1B]0\\;owned\x07\x7F;\r\n"
            "( MachineDescr=a\tb\r\nc\x1B[2J\rd\x9B;\r\n"
            "( Hardware=0011223344556677;\r\n");
  ProcessResult r = Inspector({"--show", path});
  ASSERT_EQ(0, r.Status) << r.Err;
  EXPECT_NE(std::string::npos, r.Out.find("Име на компютъра: \\x1B]0;owned\\x07\\x7F\n")) << r.Out;
  // Only "\r\n" starts a new line; the lone "\r" is shown as an escape on the same line. The byte
  // 9B is the printable "›" in Windows-1251, so it is shown as such and not as the control
  // character U+009B.
  EXPECT_NE(std::string::npos, r.Out.find("Описание: a\\tb\n          c\\x1B[2J\\rd›\n")) << r.Out;
  for (char c : r.Out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20);
}

TEST(CommandLineShow, WriterRefusesControlCharacters) {
  TempDir dir;
  struct Case {
    std::string name, description;
    const char *err;
  } cases[] = {
      {"PC\x1B[2J", "", "Името на компютъра съдържа управляващ знак (U+001B)"},
      {"PC\t1", "", "(U+0009)"},
      {"PC\xC2\x9B", "", "(U+009B)"},
      {"PC", "bell\x07", "Описанието съдържа управляващ знак (U+0007)"},
      {"PC", "del\x7F", "(U+007F)"},
  };
  // C2 9B in the third case is the UTF-8 form of the control character U+009B. The tab in the
  // second is refused because it stands in a name; the last run shows that a description may hold
  // one.
  for (const Case &c : cases) {
    ProcessResult r =
        Inspector({"--name", c.name, "--description", c.description, "--output", dir.Path("x.si")});
    EXPECT_EQ(64, r.Status) << c.err;
    EXPECT_NE(std::string::npos, r.Err.find(c.err)) << r.Err;
  }
  // This count has to stand before the run below, which succeeds and creates x.si in the same
  // folder.
  EXPECT_EQ(0u, dir.Count());
  // Tabs and line breaks are what a description may hold.
  EXPECT_EQ(
      0, Inspector({"--name", "PC", "--description", "a\tb\r\nc\nd", "--output", dir.Path("x.si")})
             .Status);
}

TEST(CommandLinePrints, StandardOutputThatCannotBeWrittenIsStatus2) {
  TempDir dir;
  std::string path = dir.Path("pc.si");
  ASSERT_EQ(0, Inspector({"--name", "PC", "--output", path}).Status);
  // A file that opens under the key and differs from this machine (status 3
  // when its verdict can be printed).
  std::string differs = dir.Path("differs.si");
  WriteFile(differs, "( MachineName=PC;\r\n( MachineDescr=;\r\n( Hardware=" +
                         SealedHex("{ HDD;\r\n( SerialNumber=1;\r\n\r\n}\r\n       ", kKey) +
                         ";\r\n");
  // Shows that the file gives 3 under normal conditions, so the 2 below is the effect of the
  // failed output and takes precedence over the verdict.
  ASSERT_EQ(3, Inspector({"--check", differs}).Status);
  std::vector<std::vector<std::string>> runs = {
      {"--help"},           {"--version"},
      {"--show", path},     {"--name", "PC", "--output", "-"},
      {"--check", differs}, {"--check", differs, "--json"}};
  for (const std::vector<std::string> &args : runs) {
    // /dev/full can be opened, but writing to it fails with ENOSPC. With "--output -" the lost
    // output is the configuration file itself, so that run is a failed write as well.
    ProcessResult r = Shell("exec \"$0\" \"$@\" >/dev/full", args);
    EXPECT_EQ(2, r.Status) << args[0];
    EXPECT_NE(std::string::npos, r.Err.find(std::strerror(ENOSPC))) << r.Err;
    EXPECT_NE(std::string::npos, r.Err.find("стандартн")) << r.Err;
  }
}

// Status 2 says the old file is kept: a replaced file whose success message
// cannot reach standard output is status 0, the message on standard error.
TEST(CommandLinePrints, FileWrittenWhenStandardOutputFailsIsStatus0) {
  TempDir dir;
  std::string path = dir.Path("pc.si");
  struct Case {
    const char *redirect;
    // A closed descriptor fails with EBADF, a full device with ENOSPC. Both reasons must be
    // reported, followed by the success message that could not be printed where it belongs.
    int error;
  } cases[] = {{" >&-", EBADF}, {" >/dev/full", ENOSPC}};
  for (const Case &c : cases) {
    // The old content is put back for each case, so finding the new record afterwards proves that
    // this run replaced the file.
    WriteFile(path, "old");
    ProcessResult r =
        Shell(std::string("exec \"$0\" \"$@\"") + c.redirect, {"--name", "PC", "--output", path});
    EXPECT_EQ(0, r.Status) << c.redirect << ": " << r.Err;
    EXPECT_EQ(0u, ReadFile(path).find("( MachineName=PC;\r\n")) << c.redirect;
    EXPECT_NE(std::string::npos, r.Err.find(std::strerror(c.error))) << r.Err;
    EXPECT_NE(std::string::npos, r.Err.find("Файлът с хадуерната информация е създаден успешно."))
        << r.Err;
  }
}

TEST(CommandLinePrints, NoDisplayForTheWindow) {
  // No arguments ask for the window, and Env names no display. The message must also show the
  // batch form, which works without one.
  ProcessResult r = Inspector({});
  EXPECT_EQ(69, r.Status);
  EXPECT_NE(std::string::npos, r.Err.find("Не е открит дисплей")) << r.Err;
  EXPECT_NE(std::string::npos, r.Err.find("velmora-inspector --name ИМЕ --output ФАЙЛ.si"))
      << r.Err;
  // A display that does not answer is no display either.
  std::vector<std::string> env = Env();
  env.push_back("DISPLAY=:99.9");
  ProcessResult unreachable = Inspector({}, env);
  EXPECT_EQ(69, unreachable.Status) << unreachable.Err;
  EXPECT_NE(std::string::npos, unreachable.Err.find("Не е открит дисплей")) << unreachable.Err;
}

TEST(CommandLinePrints, QuotesTheTerminalCannotShowAreTransliterated) {
  TempDir dir, locales;
  std::string locale = locales.Path("ru_RU.KOI8-R");
  RunProcess({"/usr/bin/localedef", "-i", "ru_RU", "-f", "KOI8-R", locale}, Env());
  if (access(locale.c_str(), F_OK) != 0) GTEST_SKIP() << "localedef could not build ru_RU.KOI8-R";
  std::vector<std::string> env = Env(kKey, "ru_RU.KOI8-R");
  env.push_back("LOCPATH=" + locales.Root());
  // The file does not exist, which is the quickest way to a message with a quoted path. KOI8-R has
  // the Cyrillic letters but not the quotes „ and “, so those alone have to be replaced.
  ProcessResult r = Inspector({"--show", dir.Path("none.si")}, env);
  EXPECT_EQ(1, r.Status);
  // "Файлът" in KOI8-R, the quotes as plain ASCII.
  EXPECT_EQ(0u, r.Err.find("\xE6\xC1\xCA\xCC\xDF\xD4 \"" + dir.Path("none.si") + "\" ")) << r.Err;
  EXPECT_EQ(std::string::npos, r.Err.find("\xE2\x80")) << "UTF-8 punctuation on a KOI8-R terminal";
}

TEST(Build, ShippedProgramIsHardened) {
  for (const char *binary : {VELMORA_INSPECTOR, VELMORA_WINDOW_MODULE_PATH}) {
    ProcessResult headers = RunProcess({"/usr/bin/readelf", "-W", "-h", "-l", "-d", binary}, Env());
    if (headers.Status != 0) GTEST_SKIP() << "readelf is missing";
    // DYN is the ELF type of shared objects and also of position-independent executables, so the
    // one check serves the program and its window module.
    EXPECT_NE(std::string::npos, headers.Out.find("DYN ("))
        << binary << ": not position-independent";
    EXPECT_NE(std::string::npos, headers.Out.find("GNU_RELRO")) << binary;
    // Binding everything at load goes with GNU_RELRO: once all addresses are filled in, the table
    // that holds them can be made read-only. With lazy binding it would have to stay writable.
    EXPECT_NE(std::string::npos, headers.Out.find("BIND_NOW")) << binary << ": lazy binding";
  }
  ProcessResult symbols =
      RunProcess({"/usr/bin/readelf", "-W", "--dyn-syms", VELMORA_INSPECTOR}, Env());
  // The import appears when at least one function was compiled with stack protection; it does not
  // show that all of them were.
  EXPECT_NE(std::string::npos, symbols.Out.find("__stack_chk_fail"));
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
  // The fortified calls are made only in optimized builds, hence the condition around this check.
  // The "@" separates a name from its version, so the text matches an import that ends in "_chk"
  // and not __stack_chk_fail.
  EXPECT_NE(std::string::npos, symbols.Out.find("_chk@")) << "no fortified calls";
#endif
}

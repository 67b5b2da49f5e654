// The command line, run as the installed program is run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hardware/HardwareSealKey.h"
#include "hardware/ProcessorInfo.h"
#include "si/SITextParser.h"
#include "tests/support/Inspector.h"
#include "tests/support/Process.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/SIText.h"
#include "tests/support/SealedBlock.h"
#include "tests/support/TempDir.h"

// Starts the built program as a child process and judges it by its exit status, its two output
// streams and the bytes it leaves on disk. Inspector runs it directly; Shell goes through a shell
// where a redirection or a resource limit is needed. The statuses held to are 0 for success, 1 for
// a failed inspection or an unreadable file, 2 for output that could not be written, 3 for a
// machine that differs and 64 for refused arguments or input. Tests that need a mount or a
// generated locale skip themselves where the system cannot provide it.
TEST(CommandLine, BatchInspectionWritesTheFile) {
  TempDir dir;
  std::string path = dir.Path("pc.si");
  ProcessResult r =
      Inspector({"--name", "Сървър 1", "--description", "ред 1\nред 2", "--output", path});
  ASSERT_EQ(0, r.Status) << r.Err;
  EXPECT_EQ(
      "Файлът с хадуерната информация е създаден успешно. Изпратете го на Велмора, за да "
      "получите своя лиценз.\n",
      r.Out);
  // Standard error holds at most the warning of a machine whose identity
  // will move or is unverified (this one may be a virtual machine, a
  // container or a user namespace).
  std::string probed = Inspector({"--probe", "--json"}).Out;
  // The JSON is searched as plain text, so these strings depend on the single space printed after
  // the colon.
  bool moves = probed.find("\"stability\": \"host-dependent\"") != std::string::npos ||
               probed.find("\"stability\": \"unstable\"") != std::string::npos ||
               probed.find("\"stability\": \"emulated\"") != std::string::npos ||
               probed.find("\"stability\": \"unverified\"") != std::string::npos;
  if (moves) {
    EXPECT_EQ(0u, r.Err.find("Внимание: ")) << r.Err;
    // One line feed means that the warning is the only thing on standard error.
    EXPECT_EQ(1, std::count(r.Err.begin(), r.Err.end(), '\n')) << r.Err;
  } else {
    EXPECT_EQ("", r.Err);
  }

  std::string bytes = ReadFile(path);
  // The file is in Windows-1251 whatever the terminal uses: the six bytes are "Сървър", and the
  // line feed typed in the description is stored as CR LF.
  EXPECT_EQ(0u, bytes.find("( MachineName=\xD1\xFA\xF0\xE2\xFA\xF0 1;\r\n"
                           "( MachineDescr=\xF0\xE5\xE4 1\r\n\xF0\xE5\xE4 2;\r\n"
                           "( Hardware="));
  CSISection file;
  ASSERT_TRUE(ReadText(bytes, &file));
  std::string hex = Value(file, "Hardware");
  // Sixteen digits are one 8-byte sealed block, and only upper-case digits are written.
  ASSERT_EQ(0u, hex.size() % 16);
  ASSERT_EQ(std::string::npos, hex.find_first_not_of("0123456789ABCDEF"));

  // The sealed block holds this machine's description and spaces.
  std::string inner = OpenSealed(FromHex(hex), kKey);
  // The text is padded with spaces up to a block boundary, so there can be at most seven; eight
  // would be a block of nothing but padding.
  size_t end = inner.find_last_not_of(' ') + 1;
  EXPECT_LT(inner.size() - end, 8u);
  CSISection machine;
  ASSERT_TRUE(ReadText(inner.substr(0, end), &machine));
  CSISection *cpu = machine.GetSection("CPU");
  ASSERT_FALSE(cpu->IsNull());
  CSISection expected;
  CProcessorInfo probe;
  // The same probe is run in this process, so the expected processor values are those of the
  // machine the test runs on.
  probe.Inspect(&expected);
  EXPECT_EQ(Value(expected, "Type"), Value(*cpu, "Type"));
  EXPECT_EQ(Value(expected, "Level"), Value(*cpu, "Level"));
  EXPECT_EQ(Value(expected, "Revision"), Value(*cpu, "Revision"));
  // CPU comes last, after whatever was said of the volume, and its records stay inside its own
  // section: looking for Revision at the top level finds nothing.
  EXPECT_EQ("CPU", std::string(machine.GetItem(machine.GetItemCount() - 1)->GetName().Get()));
  EXPECT_TRUE(machine.GetRecord("Revision")->IsNull());

  // The key appears nowhere.
  EXPECT_EQ(std::string::npos, (r.Out + r.Err + bytes).find(kKey));

  // --show reads it back.
  ProcessResult show = Inspector({"--show", path});
  ASSERT_EQ(0, show.Status) << show.Err;
  EXPECT_NE(std::string::npos, show.Out.find("Име на компютъра: Сървър 1\n"));
  // Further lines of a description are indented by ten columns, the width of "Описание: ", so they
  // cannot be taken for labels.
  EXPECT_NE(std::string::npos, show.Out.find("Описание: ред 1\n          ред 2"));
  // The sealed block is described by its size, two digits to a byte; its contents are not printed.
  EXPECT_NE(std::string::npos, show.Out.find(std::to_string(hex.size() / 2) + " байта"));
  EXPECT_EQ(std::string::npos, show.Out.find(hex.substr(0, 16)));
}

TEST(CommandLine, DescriptionFromFileAndStandardInput) {
  TempDir dir;
  std::string descr = dir.Path("d.txt");
  // Mixes LF and CR LF on purpose. Both must be stored as CR LF, without doubling the CR that is
  // already there, and the final line break is kept.
  WriteFile(descr, "AB\nCD\r\nEF\n");
  ASSERT_EQ(0,
            Inspector({"--name", "PC", "--description-file", descr, "--output", dir.Path("a.si")})
                .Status);
  // A dash reads the description from standard input, which the last argument of Inspector
  // supplies.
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

  ProcessResult missing = Inspector(
      {"--name", "PC", "--description-file", dir.Path("none.txt"), "--output", dir.Path("c.si")});
  // A description file that cannot be read is bad input to the command, hence 64; a file given to
  // --show that cannot be read is status 1.
  EXPECT_EQ(64, missing.Status);
  EXPECT_NE(std::string::npos, missing.Err.find("none.txt"));
}

TEST(CommandLine, ExitStatuses) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    // Null runs the program with no key in its environment.
    const char *key;
    int status;
    // An empty string is found in any text, so such a case checks only the status.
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
    // A build that carries its own key succeeds without one in the environment, so the case that
    // expects a failure does not apply to it.
    if (c.key == nullptr && HasBuiltInHardwareSealKey()) continue;
    ProcessResult r = Inspector(c.args, Env(c.key));
    EXPECT_EQ(c.status, r.Status) << c.args[0] << " " << r.Err;
    EXPECT_NE(std::string::npos, r.Err.find(c.err)) << r.Err;
    EXPECT_EQ("", r.Out);
  }
  // Counted once after all the cases: no refusal or failure may leave a file behind, not even a
  // partial one.
  EXPECT_EQ(0u, dir.Count());
}

// A file is shown only if it holds the name, the description and the hardware block, in that order
// and nothing else. The cases break this one way at a time: cut short, a record missing, the order
// changed, digits that are not hexadecimal, a section added.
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
  EXPECT_EQ(1, Inspector({"--show", dir.Path("absent.si")}).Status);

  // The counterpart that must pass: an empty description is allowed, and the name's two
  // Windows-1251 bytes come out as "ПК". The sixteen digits are a made-up block, so --show needs
  // only its form.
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
  // Not only option names: the JSON field, the environment variable and the exit statuses are
  // things scripts rely on, so the help has to mention them.
  for (const char *part :
       {"--name", "--output", "--description-file", "--show", "--probe", "--check", "--json",
        "\"stability\"", "HARDWARE_SEAL_KEY", "64", "Exit status"})
    EXPECT_NE(std::string::npos, help.Out.find(part)) << part;
  ProcessResult version = Inspector({"--version"});
  EXPECT_EQ(0, version.Status);
  EXPECT_EQ(0u, version.Out.find("velmora-inspector "));
}

// --help and --version have one answer, the same bytes whether asked alone
// or beside another option.
TEST(CommandLine, HelpAndVersionAloneAsBesideAnOption) {
  struct Case {
    std::vector<std::string> alone, beside;
  };
  // The other option stands before the request in some pairs and after it in others, so the order
  // must not matter either.
  const Case cases[] = {{{"--help"}, {"--json", "--help"}},
                        {{"-h"}, {"--help", "--json"}},
                        {{"--version"}, {"--json", "--version"}},
                        {{"--version"}, {"--version", "--probe"}}};
  for (const Case &c : cases) {
    ProcessResult alone = Inspector(c.alone), beside = Inspector(c.beside);
    EXPECT_EQ(0, alone.Status) << c.alone[0];
    EXPECT_EQ(0, beside.Status) << c.beside[0];
    EXPECT_FALSE(alone.Out.empty()) << c.alone[0];
    EXPECT_EQ(alone.Out, beside.Out) << c.alone[0];
    EXPECT_EQ("", alone.Err) << c.alone[0];
  }
}

// A usage line per mode, the options grouped by mode, one line each, and
// none of the parser's own "Needs:" and "Excludes:" notes.
TEST(CommandLine, HelpInTheShapeOfAGnuTool) {
  ProcessResult help = Inspector({"--help"});
  ASSERT_EQ(0, help.Status);
  for (const char *usage : {"Usage: velmora-inspector --name NAME --output FILE\n",
                            "  or:  velmora-inspector --show FILE [--json]\n",
                            "  or:  velmora-inspector --probe [--json]\n",
                            "  or:  velmora-inspector --check FILE [--json]\n",
                            "  or:  velmora-inspector                  (the window)\n"})
    EXPECT_NE(std::string::npos, help.Out.find(usage)) << usage;
  EXPECT_EQ(std::string::npos, help.Out.find("Needs:"));
  EXPECT_EQ(std::string::npos, help.Out.find("Excludes:"));
  // The line feeds on both sides make sure that the heading is a whole line and not words inside
  // an option's text.
  size_t write = help.Out.find("\nWriting a hardware configuration file:\n");
  size_t read = help.Out.find("\nReading a file and this machine:\n");
  size_t other = help.Out.find("\nOther options:\n");
  // npos is the largest size, so a missing second heading fails the last comparison here. A
  // missing third one fails further down, where a search that starts at npos finds nothing.
  ASSERT_NE(std::string::npos, write);
  ASSERT_LT(write, read);
  ASSERT_LT(read, other);
  // Each option of its group on one line of at most 80 columns.
  struct Case {
    const char *option;
    // Offsets of the headings around the option's group; npos leaves the last group open to the
    // end of the help.
    size_t after, before;
  } cases[] = {
      {"      --name NAME ", write, read},         {"      --output FILE ", write, read},
      {"      --description TEXT ", write, read},  {"      --description-file FILE ", write, read},
      {"      --show FILE ", read, other},         {"      --probe ", read, other},
      {"      --check FILE ", read, other},        {"      --json ", read, other},
      {"  -h, --help ", other, std::string::npos}, {"      --version ", other, std::string::npos}};
  for (const Case &c : cases) {
    // The leading line feed ties the match to the start of a line, so a mention of the option in
    // another one's description does not count.
    size_t at = help.Out.find(std::string("\n") + c.option, c.after);
    ASSERT_NE(std::string::npos, at) << c.option;
    EXPECT_TRUE(at < c.before) << c.option << " is not in its group";
    size_t end = help.Out.find('\n', at + 1);
    // Both ends are line feeds, so the difference less one is the line's length: feeds at 100 and
    // 181 enclose 80 columns, the most allowed.
    EXPECT_LE(end - at - 1, 80u) << c.option;
  }
}

TEST(CommandLine, Windows1251Terminal) {
  TempDir dir, locales;
  // A private copy of the locale, so the test does not depend on the
  // machine's generated locales.
  std::string locale = locales.Path("bg_BG.CP1251");
  RunProcess({"/usr/bin/localedef", "-i", "bg_BG", "-f", "CP1251", locale}, Env());
  // Whether the locale exists decides, not the exit status of localedef.
  if (access(locale.c_str(), F_OK) != 0) GTEST_SKIP() << "localedef could not build bg_BG.CP1251";
  std::vector<std::string> env = Env(kKey, "bg_BG.CP1251");
  // LOCPATH makes the C library look for locales in this directory, by a subdirectory with the
  // locale's name; that is why the directory built above is called bg_BG.CP1251.
  env.push_back("LOCPATH=" + locales.Root());
  ProcessResult r = Inspector({"--name", "\xCF\xCA", "--output", dir.Path("x.si")}, env);
  ASSERT_EQ(0, r.Status) << r.Err;
  // The argument is "ПК" in the terminal's own encoding, which is also the file's, so the two
  // bytes must arrive unchanged after being converted in and out.
  EXPECT_EQ(0u, ReadFile(dir.Path("x.si")).find("( MachineName=\xCF\xCA;\r\n"));
  EXPECT_EQ(0u, r.Out.find("\xD4\xE0\xE9\xEB\xFA\xF2"));  // the message in Windows-1251
}

TEST(CommandLine, FileSystemFaultsGiveStatus2AndKeepTheOldFile) {
  for (bool readOnly : {false, true}) {
    ScratchMount disk(64);
    // Mounting needs rights that a build machine or container may not give.
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    std::string path = disk.Path("pc.si");
    WriteFile(path, "previous");
    if (readOnly) {
      // Only after the old file has been written, which a read-only mount would refuse.
      ASSERT_TRUE(disk.MakeReadOnly());
    }
    // Larger than the disk when it is writable: it fills up mid-write.
    ProcessResult r = Inspector({"--name", "PC", "--description-file", "-", "--output", path},
                                Env(), std::string(readOnly ? 10 : 200000, 'd'));
    EXPECT_EQ(2, r.Status) << readOnly;
    EXPECT_NE(std::string::npos, r.Err.find("Грешка при записа на файла с хадуерната информация."));
    // The old contents must survive both faults, the one that stops the write at the start and the
    // one that stops it midway.
    EXPECT_EQ("previous", ReadFile(path));
    // The old file is the only entry: whatever was written before the disk filled up has been
    // removed.
    EXPECT_EQ(1u, disk.Count());
  }
}

// Every path and text printed is shown safe for a terminal, errors
// included: control characters and bytes that are not UTF-8 as escapes,
// and a path on one line, whatever line breaks it holds.
TEST(CommandLinePrints, PathsInErrorsAreEscaped) {
  TempDir dir;
  // A FIFO provokes the refusal of an output that is not a regular file, and its name carries an
  // escape sequence and a bell into that message.
  ASSERT_EQ(0, mkfifo(dir.Path("a\x1b]0;b\x07").c_str(), 0644));
  // Printed raw, this name would put the sentence for a matching machine on a line of its own.
  const std::string forged = "\nМашината съвпада с файла.\r\n\t";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string shown;
    // Line feeds expected on standard error: two where a general line accompanies the one with the
    // path or argument, one where the message is a single line. A break that came through from a
    // name would raise the count.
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
    // None of these bytes occurs in the messages themselves: Bulgarian letters in UTF-8 start with
    // D0 or D1, and the quotes with E2. One found here must therefore come unescaped from an
    // argument. The line feed is left out because messages end in it; the next check counts it.
    EXPECT_EQ(std::string::npos, r.Err.find_first_of("\x1b\x07\xff\xc0\xed\r\t")) << r.Err;
    EXPECT_EQ(c.lines, static_cast<size_t>(std::count(r.Err.begin(), r.Err.end(), '\n'))) << r.Err;
    EXPECT_EQ("", r.Out);
  }
}

TEST(CommandLineInput, UnreadableOrOversizedInputs) {
  TempDir dir;
  // The length is given because the text holds a NUL: six bytes, the NUL and five more make 12.
  WriteFile(dir.Path("nul.txt"), std::string("before\0after", 12));
  struct Case {
    std::vector<std::string> args;
    int status;
    // Each kind of failure has its own reason. /dev/zero never ends, so the limit has to apply
    // while reading. A directory and /proc/self/mem can be opened and fail only at the read, with
    // EISDIR and EIO. --show allows 33 MiB because a 16 MiB description can double when it is
    // escaped.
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
  // The shell closes standard input and then becomes the program through exec, so the status is
  // the program's own. Reading a closed descriptor gives EBADF, which must not pass for an empty
  // description.
  ProcessResult closed = Shell("exec \"$0\" \"$@\" <&-", {"--name", "PC", "--description-file", "-",
                                                          "--output", dir.Path("x.si")});
  EXPECT_EQ(64, closed.Status);
  EXPECT_NE(std::string::npos, closed.Err.find("стандартния вход не може да бъде прочетено: " +
                                               std::string(std::strerror(EBADF))))
      << closed.Err;
  // Only nul.txt, which the test itself wrote; no run created x.si.
  EXPECT_EQ(1u, dir.Count());
}

TEST(CommandLineInput, ByteOrderMarkOfADescriptionFileIsDropped) {
  TempDir dir;
  // The first three bytes are the UTF-8 byte order mark. Windows-1251 has no code for that
  // character, so if it were kept as text the description could not be written to the file.
  WriteFile(dir.Path("notepad.txt"), "\xEF\xBB\xBFред 1\r\nред 2");
  ProcessResult r = Inspector({"--name", "PC", "--description-file", dir.Path("notepad.txt"),
                               "--output", dir.Path("x.si")});
  ASSERT_EQ(0, r.Status) << r.Err;
  EXPECT_NE(
      std::string::npos,
      ReadFile(dir.Path("x.si")).find("( MachineDescr=\xF0\xE5\xE4 1\r\n\xF0\xE5\xE4 2;\r\n"));
}

TEST(CommandLineInput, RunningOutOfMemoryIsReportedNotAborted) {
  TempDir dir;
  // 15 MiB is below the 16 MiB limit, so the size alone is no reason to refuse it and the run gets
  // as far as needing the memory.
  WriteFile(dir.Path("big.txt"), std::string(15 * 1024 * 1024, 'd'));
  std::vector<std::string> args = {
      "--name", "PC", "--description-file", dir.Path("big.txt"), "--output", dir.Path("x.si")};
#ifdef VELMORA_TEST_EMULATOR
  // Skips before anything is run, because ulimit would act on the emulator's own address space.
  GTEST_SKIP() << "a memory limit would bind " VELMORA_TEST_EMULATOR ", not the program";
#endif
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer reserves more address space than any limit allows, and its
  // operator new ends the process instead of throwing.
  GTEST_SKIP() << "a memory limit cannot be set under AddressSanitizer";
#endif
  // The program starts in 24 MiB; the description's bytes and its UTF-8
  // alone take more.
  ProcessResult r = Shell("ulimit -v 24576 && exec \"$0\" \"$@\"", args);
  // ulimit counts in KiB, so 24576 is 24 MiB, while two copies of the description need 30. The
  // failed allocation must end in a message and status 1, not in an abort.
  EXPECT_EQ(1, r.Status) << r.Err;
  EXPECT_NE(std::string::npos, r.Err.find("Няма достатъчно памет за завършване на операцията."))
      << r.Err;
  EXPECT_EQ(1u, dir.Count());
}

TEST(CommandLineShow, AcceptsExactlyWhatTheWriterWrites) {
  TempDir dir;
  // Long, escaped and multi-line texts: what the writer writes reads back.
  std::string description;
  // Holds the characters that have a meaning in the file format (semicolon, braces, parentheses,
  // equals sign, backslash), so each line tests the escaping. The numbers run from 0 to 699, and
  // the check for 699 shows that the end was not cut off.
  for (int i = 0; i < 700; i++) description += "ред; {x} = (y) \\ " + std::to_string(i) + "\n";
  std::string path = dir.Path("pc.si");
  ASSERT_EQ(
      0, Inspector({"--name", "PC\\ (1)", "--description", description, "--output", path}).Status);
  ProcessResult good = Inspector({"--show", path});
  ASSERT_EQ(0, good.Status) << good.Err;
  EXPECT_NE(std::string::npos, good.Out.find("Име на компютъра: PC\\ (1)\n"));
  EXPECT_NE(std::string::npos, good.Out.find("\n          ред; {x} = (y) \\ 699\n"));

  // These two strings together are a well-formed file; most of the cases below add, drop or change
  // one thing in it.
  const std::string head = "( MachineName=PC;\r\n( MachineDescr=x;\r\n";
  const std::string hardware = "( Hardware=0011223344556677;\r\n";
  struct Case {
    const char *name;
    std::string bytes;
    // The part of the message that tells one kind of refusal from another: not in the writer's
    // form, wrong records, cut short, or a bad hexadecimal value.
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

// What the writer never writes is refused: a C0 control or DEL in the
// name, and in the description any but a tab or a line break, each named
// with its record and code. A description of several lines, with tabs and
// a lone carriage return and a lone line feed (which the command line
// turns into CR LF, but a Windows edit control may hold), is shown escaped.
TEST(CommandLineShow, ControlCharactersTheWriterNeverWritesAreRefused) {
  TempDir dir;
  const std::string hardware = "( Hardware=0011223344556677;\r\n";
  std::string path = dir.Path("lines.si");
  // Written by hand, since the command line would turn the lone CR and LF into CR LF. Only CR LF
  // starts a new line in the output; a lone CR, a lone LF and a tab appear as escapes. The byte 9B
  // is a printable quotation mark in Windows-1251 and is shown as one.
  WriteFile(path,
            "( MachineName=PC;\r\n( MachineDescr=a\tb\r\nc\rd\x9B\r\n\r\nend\n;\r\n" + hardware);
  ProcessResult good = Inspector({"--show", path});
  ASSERT_EQ(0, good.Status) << good.Err;
  EXPECT_NE(std::string::npos,
            good.Out.find("Описание: a\\tb\n          c\\rd›\n          \n          end\\n\n"))
      << good.Out;
  for (char c : good.Out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20);

  struct Case {
    const char *record;
    unsigned code;
  };
  std::vector<Case> cases;
  // Goes through 0 to 1F and uses 20, the space, as the slot for DEL (7F). That makes 33 codes for
  // the name and 30 for the description, where tab, CR and LF are allowed.
  for (unsigned code = 0; code <= 0x20; code++) {
    unsigned c = code == 0x20 ? 0x7F : code;
    cases.push_back({"MachineName", c});
    if (c != '\t' && c != '\r' && c != '\n') cases.push_back({"MachineDescr", c});
  }
  for (const Case &c : cases) {
    // Built with a count and a character so that code 0 becomes a real byte. The "y" added after
    // it keeps the character from being the last of the value.
    std::string character(1, static_cast<char>(c.code)), name = "PC", description = "line 1\r\nx";
    (std::strcmp(c.record, "MachineName") == 0 ? name : description) += character + "y";
    WriteFile(path,
              "( MachineName=" + name + ";\r\n( MachineDescr=" + description + ";\r\n" + hardware);
    char code[16];
    std::snprintf(code, sizeof code, "(U+%04X)", c.code);
    // The message must name both the record and the code, as in "(U+001F)" for 1F, or nobody could
    // find an invisible character in the file.
    std::string reason = std::string("записът ") + c.record + " съдържа управляващ знак " + code;
    // Both options must refuse in the same words. The hardware block is made up, so --check has to
    // report the character rather than a block that does not open.
    for (const char *option : {"--show", "--check"}) {
      ProcessResult r = Inspector({option, path});
      EXPECT_EQ(1, r.Status) << option << " " << c.record << " " << code;
      EXPECT_NE(std::string::npos, r.Err.find(reason)) << option << " " << code << ": " << r.Err;
      EXPECT_EQ("", r.Out) << option << " " << code;
    }
  }
}

// The writing side of the same rule: a character that the readers refuse must not get into a file.
// It is refused as bad input with status 64, and the message gives its code.
TEST(CommandLineShow, WriterRefusesControlCharacters) {
  TempDir dir;
  struct Case {
    std::string name, description;
    // The code is that of the Unicode character, not of a byte: C2 9B is the UTF-8 form of U+009B,
    // a control, unlike the single byte 9B in a Windows-1251 file.
    const char *err;
  } cases[] = {
      {"PC\x1B[2J", "", "Името на компютъра съдържа управляващ знак (U+001B)"},
      {"PC\t1", "", "(U+0009)"},
      {"PC\xC2\x9B", "", "(U+009B)"},
      {"PC", "bell\x07", "Описанието съдържа управляващ знак (U+0007)"},
      {"PC", "del\x7F", "(U+007F)"},
  };
  for (const Case &c : cases) {
    ProcessResult r =
        Inspector({"--name", c.name, "--description", c.description, "--output", dir.Path("x.si")});
    EXPECT_EQ(64, r.Status) << c.err;
    EXPECT_NE(std::string::npos, r.Err.find(c.err)) << r.Err;
  }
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
  // Shows that the file really gives 3 when the verdict can be printed, so the 2 expected below
  // comes from the lost output alone.
  ASSERT_EQ(3, Inspector({"--check", differs}).Status);
  // With "-" as the output the configuration itself goes to standard output, so losing it is a
  // failed write, unlike losing the message about a file saved at a path.
  std::vector<std::vector<std::string>> runs = {
      {"--help"},           {"--version"},
      {"--show", path},     {"--name", "PC", "--output", "-"},
      {"--check", differs}, {"--check", differs, "--json"}};
  for (const std::vector<std::string> &args : runs) {
    // /dev/full can be opened, but writing to it fails with ENOSPC. Buffered output may meet that
    // error only when it is flushed, so the program has to look at the result of the flush too.
    ProcessResult r = Shell("exec \"$0\" \"$@\" >/dev/full", args);
    // A lost answer outranks the answer: 2 replaces the 0 of --help as well as the 3 of a
    // differing machine.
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
    // The error each redirection causes: a closed descriptor gives EBADF, a full device ENOSPC.
    // With descriptor 1 closed, the next file opened could be given that number, so expecting
    // EBADF also requires that no such file is taken for standard output.
    int error;
  } cases[] = {{" >&-", EBADF}, {" >/dev/full", ENOSPC}};
  for (const Case &c : cases) {
    // Put back for each redirection, so the second round cannot pass on the file left by the
    // first.
    WriteFile(path, "old");
    ProcessResult r =
        Shell(std::string("exec \"$0\" \"$@\"") + c.redirect, {"--name", "PC", "--output", path});
    EXPECT_EQ(0, r.Status) << c.redirect << ": " << r.Err;
    EXPECT_EQ(0u, ReadFile(path).find("( MachineName=PC;\r\n")) << c.redirect;
    EXPECT_NE(std::string::npos, r.Err.find(std::strerror(c.error))) << r.Err;
    // The success message moves to standard error, beside the reason it could not be printed where
    // it belongs.
    EXPECT_NE(std::string::npos, r.Err.find("Файлът с хадуерната информация е създаден успешно."))
        << r.Err;
  }
}

TEST(CommandLinePrints, QuotesTheTerminalCannotShowAreTransliterated) {
  TempDir dir, locales;
  std::string locale = locales.Path("ru_RU.KOI8-R");
  RunProcess({"/usr/bin/localedef", "-i", "ru_RU", "-f", "KOI8-R", locale}, Env());
  if (access(locale.c_str(), F_OK) != 0) GTEST_SKIP() << "localedef could not build ru_RU.KOI8-R";
  std::vector<std::string> env = Env(kKey, "ru_RU.KOI8-R");
  env.push_back("LOCPATH=" + locales.Root());
  // A missing file is the simplest way to get a message that puts a path in quotes.
  ProcessResult r = Inspector({"--show", dir.Path("none.si")}, env);
  EXPECT_EQ(1, r.Status);
  // "Файлът" in KOI8-R, the quotes as plain ASCII.
  EXPECT_EQ(0u, r.Err.find("\xE6\xC1\xCA\xCC\xDF\xD4 \"" + dir.Path("none.si") + "\" ")) << r.Err;
  // E2 80 are the first two bytes of the UTF-8 form of these quotes; on this terminal they would
  // show as two unrelated characters.
  EXPECT_EQ(std::string::npos, r.Err.find("\xE2\x80")) << "UTF-8 punctuation on a KOI8-R terminal";
}

// --check's verdicts and what it says beside them, against the fake
// platform, through the command line in this process; and on POSIX the
// real machine's, run as the installed program is run.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/core/Messages.h"
#include "tests/support/CommandLineRun.h"
#include "tests/support/SealedBlock.h"
#ifndef _WIN32
#include "tests/support/Inspector.h"
#endif

// Seals configuration files with one FakePlatform, lets another play the machine, and holds
// --check to its exit status, its text and its JSON. Status 0 is a match, 3 a difference, 1 a file
// or key that gives no verdict, and 64 a refused argument. The in-process runs go through Command,
// which finds the platform and the key through ScopedPlatform and ScopedEnv, so both must be alive
// while it runs. The last test runs the installed program on the real machine, where only
// agreement with itself can be asked for.
TEST(CheckCommand, Verdicts) {
  TempDir dir;
  // Left at its defaults, which the "match" case expects: serial 0x0C4F19A2 and processor revision
  // 0x0801.
  FakePlatform writer;
  std::string good = WriteFileUnder(&writer, kKey, dir.Path("good.si"));
  // Same writer, other key: nothing but the key can explain the refusal of this file.
  WriteFileUnder(&writer, "OtherKey1234567", dir.Path("other.si"));
  WriteFile(dir.Path("damaged.si"), Damaged(good));
  WriteFile(dir.Path("text.si"), "just some notes\n");

  struct Case {
    const char *name;
    const char *file;
    // What the machine reports when the file is checked, not what the file holds; the same goes
    // for the revision and volumeFails.
    uint32_t serial;
    uint16_t revision;
    bool volumeFails;
    int status;
    // In the order --check lists the devices, since it is compared as a vector and joined into the
    // verdict's text.
    std::vector<std::string> differing;  // with status 3
    const char *err;                     // a part of stderr with status 1
  } cases[] = {
      {"match", "good.si", 0x0C4F19A2, 0x0801, false, 0, {}, ""},
      {"serial changed", "good.si", 0x5E0A11B7, 0x0801, false, 3, {"HDD"}, ""},
      {"CPU changed", "good.si", 0x0C4F19A2, 0x0A01, false, 3, {"CPU"}, ""},
      {"volume gone", "good.si", 0x0C4F19A2, 0x0801, true, 3, {"HDD"}, ""},
      {"both changed", "good.si", 1, 1, false, 3, {"HDD", "CPU"}, ""},
      {"another key", "other.si", 0x0C4F19A2, 0x0801, false, 1, {}, "друг ключ"},
      {"damaged hex", "damaged.si", 0x0C4F19A2, 0x0801, false, 1, {}, "повреден"},
      {"not a hardware file",
       "text.si",
       0x0C4F19A2,
       0x0801,
       false,
       1,
       {},
       "не е файл с хардуерна конфигурация"},
      {"missing file", "absent.si", 0x0C4F19A2, 0x0801, false, 1, {}, "absent.si"},
  };
  for (const Case &c : cases) {
    // A new machine for each case, so one case's serial or failed volume cannot leak into the
    // next.
    FakePlatform machine;
    machine.Serial = c.serial;
    machine.System.wProcessorRevision = c.revision;
    machine.VolumeFails = c.volumeFails;
    ScopedPlatform scoped(&machine);
    ScopedEnv env("HARDWARE_SEAL_KEY", kKey);

    Output text = Command({"--check", dir.Path(c.file)});
    // Asked a second time as JSON: the status must not depend on the form of the answer.
    Output json = Command({"--check", dir.Path(c.file), "--json"});
    EXPECT_EQ(c.status, text.Status) << c.name << ": " << text.Err;
    EXPECT_EQ(c.status, json.Status) << c.name;
    // The four outputs are searched as one string, so the sealing key may show up neither in a
    // verdict nor in an error.
    EXPECT_EQ(std::string::npos, (text.Out + text.Err + json.Out + json.Err).find(kKey));
    // Without a verdict the reason goes to standard error and standard output stays empty, even
    // with --json. There is then nothing to parse, hence the continue.
    if (c.status == 1) {
      EXPECT_NE(std::string::npos, text.Err.find(Local(c.err))) << c.name << ": " << text.Err;
      EXPECT_EQ("", text.Out);
      EXPECT_EQ("", json.Out);
      continue;
    }
    nlohmann::json result = nlohmann::json::parse(json.Out);
    EXPECT_EQ(c.status == 0, result.at("match").get<bool>()) << c.name;
    EXPECT_EQ(c.differing, result.at("differing").get<std::vector<std::string>>()) << c.name;
    // One HDD record and three CPU records (Type, Level, Revision). It is an ASSERT because
    // records are indexed below.
    ASSERT_EQ(4u, result.at("records").size()) << c.name;
    for (const auto &record : result["records"]) {
      bool differs = false;
      for (const std::string &device : c.differing) differs = differs || record["device"] == device;
      // The cases change only the processor's revision, so Type and Level match even when CPU is
      // listed as differing. For "CPU changed", Revision is 801 against A01 and the other two CPU
      // records still say match.
      if (record["record"] == "Type" || record["record"] == "Level") differs = false;
      // A volume that cannot be read is null in the JSON, which keeps it apart from a value that
      // was read and differs.
      if (c.volumeFails && record["device"] == "HDD") {
        EXPECT_TRUE(record["machine"].is_null());
      }
      EXPECT_EQ(!differs, record["match"].get<bool>()) << c.name << " " << record.dump();
    }
    // Values are written in hexadecimal without leading zeros: 0x0C4F19A2 gives C4F19A2.
    EXPECT_EQ("C4F19A2", result["records"][0]["file"]);
    if (c.status == 3) {
      // Joins the devices as the verdict does: HDD and CPU become "HDD, CPU".
      std::string names;
      for (const std::string &device : c.differing) names += (names.empty() ? "" : ", ") + device;
      EXPECT_NE(std::string::npos,
                text.Out.find(Local("Машината се различава от файла: " + names + ".")))
          << text.Out;
      // The text makes the same distinction as the null: a missing value is called missing, not
      // different.
      EXPECT_NE(std::string::npos,
                text.Out.find(Local(c.volumeFails ? "липсва на машината" : "различава се")))
          << text.Out;
    } else {
      EXPECT_NE(std::string::npos,
                text.Out.find(
                    Local("HDD SerialNumber: във файла C4F19A2, на машината C4F19A2 — съвпада\n")))
          << text.Out;
    }
  }
}

// Input that is large or malformed must end as an ordinary refusal: status 1, the file named on
// standard error, nothing on standard output. The first three cases begin with two well-formed
// records, so it is the Hardware value that has to be refused.
TEST(CheckCommand, HostileFilesAreRefusedQuickly) {
  TempDir dir;
  std::string head = "( MachineName=PC;\r\n( MachineDescr=;\r\n( Hardware=";
  struct Case {
    const char *name;
    // A std::string because one case holds a NUL. Its length is given as 18: 14 bytes up to the
    // equals sign, the NUL, the semicolon, CR and LF; a plain literal would end at the NUL.
    std::string bytes;
  } cases[] = {
      // 8 MiB of sealed-looking hexadecimal: opens to nothing.
      {"huge.si", head + std::string(8u << 20, 'A') + ";\r\n"},
      {"absurd.si", head + std::string(4u << 20, 'Z') + ";\r\n"},
      {"oversized.si", head + std::string(17u << 20, '0') + ";\r\n"},
      {"nul.si", std::string("( MachineName=\0;\r\n", 18)},
  };
  FakePlatform machine;
  ScopedPlatform scoped(&machine);
  ScopedEnv env("HARDWARE_SEAL_KEY", kKey);
  for (const Case &c : cases) {
    WriteFile(dir.Path(c.name), c.bytes);
    Output r = Command({"--check", dir.Path(c.name), "--json"});
    EXPECT_EQ(1, r.Status) << c.name;
    // The message is cut to 300 bytes, so a failure that echoed megabytes of the file would not
    // flood the log.
    EXPECT_NE(std::string::npos, r.Err.find(c.name)) << r.Err.substr(0, 300);
    EXPECT_EQ("", r.Out);
  }
}

// The largest description the command line takes, all of it characters the
// file doubles (an escaped ; and LF as CR LF): the file it gives is twice
// its size, and --show and --check still read it.
TEST(CheckCommand, FileOfTheLargestDescriptionReadsBack) {
  TempDir dir;
  std::string description;
  // 8,388,608 rounds of two bytes make exactly 16 MiB, the limit. In the file each pair becomes
  // four bytes: backslash, semicolon, CR, LF.
  for (size_t i = 0; i < (16u << 20) / 2; i++) description += ";\n";
  WriteFile(dir.Path("description.txt"), description);
  FakePlatform machine;
  ScopedPlatform scoped(&machine);
  ScopedEnv env("HARDWARE_SEAL_KEY", kKey);
  Output written = Command({"--name", "PC", "--description-file", dir.Path("description.txt"),
                            "--output", dir.Path("large.si")});
  ASSERT_EQ(0, written.Status) << written.Err;
  // The doubled description alone is 32 MiB; the record names and the sealed block put the file
  // above it. A reader limited to the description's own 16 MiB would refuse what the writer had
  // just written.
  EXPECT_GT(ReadFile(dir.Path("large.si")).size(), 32u << 20);
  Output shown = Command({"--show", dir.Path("large.si"), "--json"});
  EXPECT_EQ(0, shown.Status) << shown.Err;
  Output checked = Command({"--check", dir.Path("large.si"), "--json"});
  EXPECT_EQ(0, checked.Status) << checked.Err;
  EXPECT_TRUE(nlohmann::json::parse(checked.Out).at("match").get<bool>());
  // One byte more is refused, as the help says.
  WriteFile(dir.Path("description.txt"), description + "x");
  Output refused = Command({"--name", "PC", "--description-file", dir.Path("description.txt"),
                            "--output", dir.Path("refused.si")});
  // A description that is too large counts as a bad argument, so the status is 64 and not the 2 of
  // a failed write.
  EXPECT_EQ(64, refused.Status);
  EXPECT_NE(std::string::npos, refused.Err.find(Local("по-голям е от 16 MiB"))) << refused.Err;
}

// The file is sealed under the good key and only then is the environment given one that is too
// short, so the refusal can come from the key alone. It must say that the key is invalid instead
// of blaming the file.
TEST(CheckCommand, KeyMissingIsSaid) {
  TempDir dir;
  FakePlatform machine;
  WriteFileUnder(&machine, kKey, dir.Path("good.si"));
  ScopedPlatform scoped(&machine);
  ScopedEnv env("HARDWARE_SEAL_KEY", "short");
  Output r = Command({"--check", dir.Path("good.si")});
  EXPECT_EQ(1, r.Status);
  EXPECT_NE(std::string::npos, r.Err.find(Local(MsgSealKeyInvalid))) << r.Err;
}

// Text that comes out of the sealed block is printed beside the verdict, so a line break inside a
// value could pass for a line of --check's own. The cases seal such values under the right key and
// expect the breaks as visible escapes.
TEST(CheckCommand, SealedValuesStayOnTheirLines) {
  TempDir dir;
  FakePlatform machine;
  ScopedPlatform scoped(&machine);
  ScopedEnv env("HARDWARE_SEAL_KEY", kKey);
  struct Case {
    // The second case has a lone LF, a lone CR and an escaped backslash. The doubled backslash is
    // the file's escape, so the value holds a single one, and it is shown as a single one.
    std::string sealed;  // the HDD device as sealed (ASCII, CR and LF)
    std::string shown;   // its line
  } cases[] = {
      {"{ HDD;\r\n( SerialNumber=C4F19A2\r\nCPU Type: forged;\r\n\r\n}\r\n",
       "HDD SerialNumber: във файла C4F19A2\\r\\nCPU Type: forged, на машината C4F19A2 — "
       "различава се"},
      {"{ HDD;\r\n( SerialNumber=C4F19A2\n\\\\x41\r;\r\n\r\n}\r\n",
       "HDD SerialNumber: във файла C4F19A2\\n\\x41\\r, на машината C4F19A2 — различава се"},
  };
  for (const Case &c : cases) {
    // The CPU device carries the fake machine's own values (586 is 24A in hexadecimal), so HDD is
    // the only difference.
    std::string plain =
        c.sealed + "{ CPU;\r\n( Type=24A;\r\n( Level=6;\r\n( Revision=801;\r\n\r\n}\r\n";
    // Pads with spaces to whole 8-byte blocks, which sealing works on: 61 bytes become 64, and 64
    // stay 64.
    plain.resize((plain.size() + 7) / 8 * 8, ' ');
#ifdef _WIN32
    std::string path = dir.Path("hostile.si");  // (no Windows name holds a line feed)
#else
    // The path is printed too, so it gets a line feed of its own to be escaped.
    std::string path = dir.Path("hostile\n.si");
#endif
    // Put together by hand: the fake platform's serial is a number and cannot carry this text.
    WriteFile(path, "( MachineName=PC;\r\n( MachineDescr=;\r\n( Hardware=" +
                        SealedHex(plain, kKey) + ";\r\n");
    Output r = Command({"--check", path});
    EXPECT_EQ(3, r.Status) << r.Err;
    // The whole output is compared, not a part of it, so an extra line from a sealed value would
    // fail the test.
    EXPECT_EQ(Local("Файл: " + Visible(path) + "\n" + c.shown +
                    "\nCPU Type: във файла 24A, на машината 24A — съвпада"
                    "\nCPU Level: във файла 6, на машината 6 — съвпада"
                    "\nCPU Revision: във файла 801, на машината 801 — съвпада"
                    "\nМашината се различава от файла: HDD.\n" +
                    MsgLikelyCause("HDD", CauseVolumeRenewed) + "\n"),
              r.Out);
  }
}

// --check says beside the verdict what most likely changed a device, from
// what differs and the machine's kind; the verdict stays the records'.
TEST(MachineKind, CheckNamesTheLikelyCause) {
  TempDir dir;
  struct Case {
    const char *what;
    // Type, Level and Revision. The first two cases have the same new processor and differ only in
    // isVirtual, which alone decides the cause that is named.
    SystemInfo later;
    uint32_t serial;
    bool isVirtual;
    // Empty also means that a match is expected, so status 0 and the matching verdict are derived
    // from it.
    std::vector<std::string> lines;  // the lines under the verdict
    nlohmann::json causes;
  } cases[] = {
      {"a VM on a newer host",
       {586, 0x19, 0x0101},
       0x0C4F19A2,
       true,
       {"  CPU: вероятно виртуалната машина е преместена на хост с процесор от друго поколение "
        "(предположение, не присъда)"},
       nlohmann::json::parse(R"([{"device": "CPU", "cause": "host-generation"}])")},
      {"a physical machine's new processor",
       {586, 0x19, 0x0101},
       0x0C4F19A2,
       false,
       {"  CPU: вероятно друг процесор или емулатор (предположение, не присъда)"},
       nlohmann::json::parse(R"([{"device": "CPU", "cause": "other-processor"}])")},
      {"a re-imaged disk",
       {586, 6, 0x0801},
       0x5E0A11B7,
       true,
       {"  HDD: вероятно файловата система е създадена наново или дискът е презаписан от образ "
        "или клониран (предположение, не присъда)"},
       nlohmann::json::parse(R"([{"device": "HDD", "cause": "volume-renewed"}])")},
      {"the same machine", {586, 6, 0x0801}, 0x0C4F19A2, true, {}, nlohmann::json::array()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform before;
    // The same path is rewritten for each case from an unchanged platform; the later machine is
    // installed only afterwards.
    WriteFileUnder(&before, kKey, dir.Path("pc.si"));
    FakePlatform after;
    after.System = c.later;
    after.Serial = c.serial;
    after.Machine.Virtual = c.isVirtual;
    ScopedPlatform scoped(&after);
    ScopedEnv env("HARDWARE_SEAL_KEY", kKey);
    Output text = Command({"--check", dir.Path("pc.si")});
    EXPECT_EQ(c.lines.empty() ? 0 : 3, text.Status) << text.Err;
    size_t end =
        text.Out.find(Local(c.lines.empty() ? MsgMachineMatches : "Машината се различава"));
    ASSERT_NE(std::string::npos, end) << text.Out;
    // Everything after the verdict's line. Comparing it whole also proves that a matching machine
    // gets no cause at all.
    std::string under = text.Out.substr(text.Out.find('\n', end) + 1);
    std::string expected;
    for (const std::string &line : c.lines) expected += Local(line) + "\n";
    EXPECT_EQ(expected, under);
    nlohmann::json json =
        nlohmann::json::parse(Command({"--check", dir.Path("pc.si"), "--json"}).Out);
    EXPECT_EQ(c.causes, json["causes"]);
    EXPECT_EQ(c.lines.empty(), json["match"]);
  }
}

// A planted link in a user namespace of one's own, over a /dev on tmpfs:
// --probe names each cause with what was read and both serials, the batch
// run seals the kernel's and warns, and --check says under a match that it
// proves nothing.
TEST(MachineKind, UnverifiedLayoutIsSaidEverywhere) {
  TempDir dir;
  FakePlatform planted;
  planted.Serial = 0x0BADC0DE;
  // The link and the kernel disagree: the link's 0BADC0DE is the value first read, and the
  // kernel's 5E0A11B7 is the one that must be sealed.
  planted.VolumeSource.Set("/dev/disk/by-uuid", "/dev/disk/by-uuid/0BADC0DE", ValueStable);
  planted.VolumeSource.KernelName = "statfs f_fsid";
  planted.VolumeSource.KernelValue = 0x5E0A11B7;
  planted.Machine.Layout.Read = true;
  planted.Machine.Layout.UidMapRead = true;
  // One id is mapped, 0 inside to 1000 outside. The first namespace maps the whole range onto
  // itself, as the honest layout further down does.
  planted.Machine.Layout.UidMap = "0 1000 1";
  planted.Machine.Layout.DevType = "tmpfs";
  ScopedPlatform scoped(&planted);
  ScopedEnv env("HARDWARE_SEAL_KEY", kKey);

  // Kept as one string because the probe, the batch warning and the check must all give the same
  // causes in the same words.
  const std::string causes =
      "програмата работи в потребителско пространство от имена, различно от това на ядрото, "
      "където всеки потребител подрежда /dev и /sys, както пожелае (/proc/self/uid_map: 0 1000 "
      "1); /dev не е devtmpfs на ядрото, а подреден от някого (/dev: tmpfs)";
  const std::string contradiction =
      "серийният номер на тома според /dev/disk/by-uuid (/dev/disk/by-uuid/0BADC0DE) е BADC0DE, "
      "а според ядрото (statfs f_fsid) е 5E0A11B7; запечатан е 5E0A11B7, защото никоя връзка и "
      "никое монтиране не променят стойността на ядрото";
  Output text = Command({"--probe"});
  ASSERT_EQ(0, text.Status);
  EXPECT_EQ(0u, text.Out.find(Local("Машина: непотвърдена\n  непотвърдена: " + causes +
                                    "\nHDD (Hard disk drive): /dev/disk/by-uuid "
                                    "(/dev/disk/by-uuid/0BADC0DE), непотвърден (прочетен от "
                                    "файлове, които потребителят, пуснал програмата, може сам да "
                                    "е подредил, или оспорен от ядрото)\n  " +
                                    contradiction + "\n  SerialNumber=5E0A11B7\n")))
      << text.Out;

  nlohmann::json json = nlohmann::json::parse(Command({"--probe", "--json"}).Out);
  EXPECT_EQ("unverified", json["machine"]["kind"]);
  EXPECT_EQ(nlohmann::json::parse(R"([{"cause": "user-namespace",
                                       "detail": "/proc/self/uid_map: 0 1000 1"},
                                      {"cause": "dev-not-devtmpfs", "detail": "/dev: tmpfs"}])"),
            json["machine"]["unverified"]);
  EXPECT_EQ("unverified", json["devices"][0]["stability"]);
  // The record holds the kernel's value although the device still names the link as its source.
  EXPECT_EQ("5E0A11B7", json["devices"][0]["records"]["SerialNumber"]);
  EXPECT_EQ(nlohmann::json::parse(R"({"source": "/dev/disk/by-uuid", "value": "BADC0DE",
                                      "kernel_source": "statfs f_fsid",
                                      "kernel_value": "5E0A11B7"})"),
            json["devices"][0]["contradicted"]);
  EXPECT_TRUE(json["devices"][1]["contradicted"].is_null());

  Output batch = Command({"--name", "PC", "--output", dir.Path("pc.si")});
  // Doubt about the values is a warning and not a failure: the file is written and the status
  // stays 0.
  EXPECT_EQ(0, batch.Status);
  EXPECT_EQ(Local("Внимание: стойностите, които са запечатани, не са потвърдени: " + causes +
                  ". Ядрото оспорва тома: " + contradiction +
                  ". Файлът може да не съответства на тази машина. Пуснете инспектора извън "
                  "собствено потребителско пространство от имена и с /dev на ядрото "
                  "(devtmpfs).\n"),
            batch.Err);

  Output check = Command({"--check", dir.Path("pc.si")});
  // Writing and checking both take the kernel's value, so they agree; the doubt is said beneath
  // the match without changing the status.
  EXPECT_EQ(0, check.Status) << check.Err;
  std::string tail = Local(std::string(MsgMachineMatches) +
                           "\n  Стойностите на машината не са потвърдени: " + causes + "; " +
                           contradiction + ".\n");
  // Must come before the subtraction: sizes are unsigned, and a shorter output would wrap to a
  // huge offset and make substr throw.
  ASSERT_GE(check.Out.size(), tail.size());
  EXPECT_EQ(tail, check.Out.substr(check.Out.size() - tail.size())) << check.Out;
  nlohmann::json checked =
      nlohmann::json::parse(Command({"--check", dir.Path("pc.si"), "--json"}).Out);
  EXPECT_TRUE(checked["match"].get<bool>());
  EXPECT_EQ(json["machine"]["unverified"], checked["unverified"]);

  // The honest layout of the first namespace says none of it.
  FakePlatform honest;
  honest.Machine.Layout.Read = true;
  honest.Machine.Layout.UidMapRead = true;
  honest.Machine.Layout.UidMap = "0 0 4294967295";
  honest.Machine.Layout.DevType = "devtmpfs";
  // Installed over the planted platform, which is still in scope; being declared later, it is also
  // destroyed first.
  ScopedPlatform again(&honest);
  nlohmann::json plain = nlohmann::json::parse(Command({"--probe", "--json"}).Out);
  EXPECT_EQ("physical", plain["machine"]["kind"]);
  EXPECT_EQ(nlohmann::json::array(), plain["machine"]["unverified"]);
  EXPECT_EQ("", Command({"--name", "PC", "--output", dir.Path("honest.si")}).Err);
}

#ifndef _WIN32
// On a real machine the values are unknown, so the test asks only that a file just written agrees
// with the machine that wrote it.
TEST(Check, FileJustWrittenMatches) {
  TempDir dir;
  ASSERT_EQ(0, Inspector({"--name", "PC", "--output", dir.Path("pc.si")}).Status);
  ProcessResult check = Inspector({"--check", dir.Path("pc.si")});
  EXPECT_EQ(0, check.Status) << check.Err;
  EXPECT_NE(std::string::npos, check.Out.find("Машината съвпада с файла.")) << check.Out;

  ProcessResult json = Inspector({"--check", dir.Path("pc.si"), "--json"});
  ASSERT_EQ(0, json.Status) << json.Err;
  nlohmann::ordered_json result = nlohmann::ordered_json::parse(json.Out);
  EXPECT_TRUE(result.at("match").get<bool>());
  EXPECT_TRUE(result.at("differing").empty());
  // Three is the CPU alone: a volume that cannot be read leaves the file without its HDD record.
  ASSERT_GE(result.at("records").size(), 3u);
  for (const auto &record : result["records"]) {
    EXPECT_TRUE(record.at("match").get<bool>());
    EXPECT_EQ(record.at("file"), record.at("machine"));
  }
  EXPECT_EQ(std::string::npos, (check.Out + check.Err + json.Out + json.Err).find(kKey));
}
#endif

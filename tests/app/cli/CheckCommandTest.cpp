// --check's verdicts, --probe and the warning against the fake platform,
// through the command line in this process.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <clocale>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/CommandLine.h"
#include "app/cli/Terminal.h"
#include "app/core/InspectionWorkflow.h"
#include "app/core/Messages.h"
#include "platform/TextCodec.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedTerminalCodeset.h"
#include "tests/support/SealedBlock.h"
#include "tests/support/TempDir.h"

namespace {

const char kKey[] = "TestKey12345678";

struct Output {
  int Status;
  std::string Out, Err;
};

Output Command(std::vector<std::string> args) {
  std::setlocale(LC_ALL, "C.UTF-8");
  args.insert(args.begin(), "velmora-inspector");
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  std::ostringstream out, err;
  CTerminal terminal(out, err);
  int status = RunCommandLine(static_cast<int>(args.size()), argv.data(), terminal);
  return {status, out.str(), err.str()};
}

// Text output is in the terminal's encoding (the console's code page on
// Windows).
std::string Local(const std::string &utf8) { return Utf8ToLocale(utf8); }

// A file the fake machine writes under key.
std::string WriteFileUnder(FakePlatform *fake, const char *key, const std::string &path) {
  ScopedPlatform scoped(fake);
  ScopedEnv env("HARDWARE_SEAL_KEY", key);
  Output r = Command({"--name", "PC", "--output", path});
  EXPECT_EQ(0, r.Status) << r.Err;
  return ReadFile(path);
}

// A text (UTF-8) as the file holds it.
std::string FileText(const std::string &utf8) {
  std::string bytes, refused;
  uint32_t code;
  EXPECT_TRUE(Utf8ToFileText(utf8, &bytes, &refused, &code)) << utf8;
  return bytes;
}

// The file with one hexadecimal digit of the sealed block changed.
std::string Damaged(std::string bytes) {
  size_t at = bytes.find("( Hardware=") + 11 + 20;
  bytes[at] = bytes[at] == '0' ? '1' : '0';
  return bytes;
}

}  // namespace

TEST(CheckCommand, Verdicts) {
  TempDir dir;
  FakePlatform writer;
  std::string good = WriteFileUnder(&writer, kKey, dir.Path("good.si"));
  WriteFileUnder(&writer, "OtherKey1234567", dir.Path("other.si"));
  WriteFile(dir.Path("damaged.si"), Damaged(good));
  WriteFile(dir.Path("text.si"), "just some notes\n");

  struct Case {
    const char *name;
    const char *file;
    uint32_t serial;
    uint16_t revision;
    bool volumeFails;
    int status;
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
    FakePlatform machine;
    machine.Serial = c.serial;
    machine.System.wProcessorRevision = c.revision;
    machine.VolumeFails = c.volumeFails;
    ScopedPlatform scoped(&machine);
    ScopedEnv env("HARDWARE_SEAL_KEY", kKey);

    Output text = Command({"--check", dir.Path(c.file)});
    Output json = Command({"--check", dir.Path(c.file), "--json"});
    EXPECT_EQ(c.status, text.Status) << c.name << ": " << text.Err;
    EXPECT_EQ(c.status, json.Status) << c.name;
    EXPECT_EQ(std::string::npos, (text.Out + text.Err + json.Out + json.Err).find(kKey));
    if (c.status == 1) {
      EXPECT_NE(std::string::npos, text.Err.find(Local(c.err))) << c.name << ": " << text.Err;
      EXPECT_EQ("", text.Out);
      EXPECT_EQ("", json.Out);
      continue;
    }
    nlohmann::json result = nlohmann::json::parse(json.Out);
    EXPECT_EQ(c.status == 0, result.at("match").get<bool>()) << c.name;
    EXPECT_EQ(c.differing, result.at("differing").get<std::vector<std::string>>()) << c.name;
    ASSERT_EQ(4u, result.at("records").size()) << c.name;
    for (const auto &record : result["records"]) {
      bool differs = false;
      for (const std::string &device : c.differing) differs = differs || record["device"] == device;
      if (record["record"] == "Type" || record["record"] == "Level") differs = false;
      if (c.volumeFails && record["device"] == "HDD") {
        EXPECT_TRUE(record["machine"].is_null());
      }
      EXPECT_EQ(!differs, record["match"].get<bool>()) << c.name << " " << record.dump();
    }
    EXPECT_EQ("C4F19A2", result["records"][0]["file"]);
    if (c.status == 3) {
      std::string names;
      for (const std::string &device : c.differing) names += (names.empty() ? "" : ", ") + device;
      EXPECT_NE(std::string::npos,
                text.Out.find(Local("Машината се различава от файла: " + names + ".")))
          << text.Out;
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

TEST(CheckCommand, HostileFilesAreRefusedQuickly) {
  TempDir dir;
  std::string head = "( MachineName=PC;\r\n( MachineDescr=;\r\n( Hardware=";
  struct Case {
    const char *name;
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
  for (size_t i = 0; i < (16u << 20) / 2; i++) description += ";\n";
  WriteFile(dir.Path("description.txt"), description);
  FakePlatform machine;
  ScopedPlatform scoped(&machine);
  ScopedEnv env("HARDWARE_SEAL_KEY", kKey);
  Output written = Command({"--name", "PC", "--description-file", dir.Path("description.txt"),
                            "--output", dir.Path("large.si")});
  ASSERT_EQ(0, written.Status) << written.Err;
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
  EXPECT_EQ(64, refused.Status);
  EXPECT_NE(std::string::npos, refused.Err.find(Local("по-голям е от 16 MiB"))) << refused.Err;
}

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

TEST(ProbeCommand, ReportsTheFakeSourcesAndNeedsNoKey) {
  FakePlatform machine;
  machine.VolumeSource = FakePlatform::Source("statfs f_fsid", ValueUnstable);
  machine.VolumeSource.Detail = "overlay";
  ScopedPlatform scoped(&machine);
  ScopedEnv env("HARDWARE_SEAL_KEY", nullptr);
  Output json = Command({"--probe", "--json"});
  ASSERT_EQ(0, json.Status) << json.Err;
  EXPECT_EQ(nlohmann::json::parse(R"({"machine": {"kind": "container", "hypervisor": null,
      "platform": null, "container": true, "sources": [], "unverified": []}, "devices": [
      {"device": "HDD", "description": "Hard disk drive", "records": {"SerialNumber": "C4F19A2"},
       "source": "statfs f_fsid", "detail": "overlay", "stability": "unstable",
       "contradicted": null},
      {"device": "CPU", "description": "Processor",
       "records": {"Type": "24A", "Level": "6", "Revision": "801"},
       "source": "GetSystemInfo", "detail": "", "stability": "stable", "contradicted": null}]})"),
            nlohmann::json::parse(json.Out));
  // Records keep the order in which they are sealed.
  EXPECT_LT(json.Out.find("\"Type\""), json.Out.find("\"Level\""));
  EXPECT_LT(json.Out.find("\"Level\""), json.Out.find("\"Revision\""));

  Output text = Command({"--probe"});
  EXPECT_EQ(0, text.Status);
  EXPECT_EQ(0u,
            text.Out.find(Local("Машина: контейнер\n"
                                "HDD (Hard disk drive): statfs f_fsid (overlay), неустойчив (")))
      << text.Out;
  EXPECT_NE(
      std::string::npos,
      text.Out.find(Local("\n  SerialNumber=C4F19A2\nCPU (Processor): GetSystemInfo, устойчив\n"
                          "  Type=24A\n  Level=6\n  Revision=801\n")))
      << text.Out;

  machine.VolumeFails = true;
  nlohmann::json absent = nlohmann::json::parse(Command({"--probe", "--json"}).Out);
  EXPECT_EQ("absent", absent["devices"][0]["stability"]);
  EXPECT_TRUE(absent["devices"][0]["records"].empty());
}

TEST(ShowCommand, JsonHoldsNameDescriptionAndSize) {
  TempDir dir;
  WriteFile(dir.Path("pc.si"),
            "( MachineName=\xCF\xCA \"1\";\r\n( MachineDescr=\xF0\xE5\xE4 1\r\n"
            "\\;2\\\\;\r\n( Hardware=0011223344556677;\r\n");
  Output r = Command({"--show", dir.Path("pc.si"), "--json"});
  ASSERT_EQ(0, r.Status) << r.Err;
  nlohmann::json json = nlohmann::json::parse(r.Out);
  EXPECT_EQ(dir.Path("pc.si"), json.at("file"));
  EXPECT_EQ("ПК \"1\"", json.at("name"));
  EXPECT_EQ("ред 1\r\n;2\\", json.at("description"));
  EXPECT_EQ(8, json.at("hardware_bytes"));

  EXPECT_EQ(64, Command({"--json"}).Status);
  EXPECT_EQ(64, Command({"--json", "--name", "PC", "--output", dir.Path("x.si")}).Status);
  EXPECT_EQ(64, Command({"--probe", "--check", dir.Path("pc.si")}).Status);
  EXPECT_EQ(64, Command({"--probe", "--name", "PC"}).Status);
}

// A name, a text or a value of the file never makes a line of its own: the
// output has the program's lines, in order, each starting as it should.
TEST(ShowCommand, PathsAndTextsStayOnTheirLines) {
  TempDir dir;
  struct Case {
    std::string file, name, description;  // the description as the file holds it
    std::string shownFile, shownName, shownDescription;
  } cases[] = {
      {"a.si\nМашината съвпада с файла.", "PC", "x", "a.si\\nМашината съвпада с файла.", "PC", "x"},
      // (a name holds no line break: one that spells it stays on its line)
      {"b.si", "PC\\\\r\\\\nОписание: forged", "", "b.si", "PC\\r\\nОписание: forged", ""},
      {"c\t\\.si", "a\\\\b", "ред 1\r\nХардуерна информация: 0\r\n\tx\\\\y\rz\n", "c\\t\\.si",
       "a\\b", "ред 1\n          Хардуерна информация: 0\n          \\tx\\y\\rz\\n"},
  };
  for (const Case &c : cases) {
#ifdef _WIN32
    // (no Windows name holds a line feed or a tab: there the file's texts are tested)
    if (c.file.find_first_of("\n\t") != std::string::npos) continue;
#endif
    std::string path = dir.Path(c.file);
    WriteFile(path, "( MachineName=" + FileText(c.name) + ";\r\n( MachineDescr=" +
                        FileText(c.description) + ";\r\n( Hardware=0011223344556677;\r\n");
    Output r = Command({"--show", path});
    ASSERT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ(Local("Файл: " + Visible(dir.Path("")) + c.shownFile +
                    "\nИме на компютъра: " + c.shownName + "\nОписание: " + c.shownDescription +
                    "\n" + MsgShowHardware(8) + "\n"),
              r.Out);
  }
}

TEST(CheckCommand, SealedValuesStayOnTheirLines) {
  TempDir dir;
  FakePlatform machine;
  ScopedPlatform scoped(&machine);
  ScopedEnv env("HARDWARE_SEAL_KEY", kKey);
  struct Case {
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
    std::string plain =
        c.sealed + "{ CPU;\r\n( Type=24A;\r\n( Level=6;\r\n( Revision=801;\r\n\r\n}\r\n";
    plain.resize((plain.size() + 7) / 8 * 8, ' ');
#ifdef _WIN32
    std::string path = dir.Path("hostile.si");  // (no Windows name holds a line feed)
#else
    std::string path = dir.Path("hostile\n.si");
#endif
    WriteFile(path, "( MachineName=PC;\r\n( MachineDescr=;\r\n( Hardware=" +
                        SealedHex(plain, kKey) + ";\r\n");
    Output r = Command({"--check", path});
    EXPECT_EQ(3, r.Status) << r.Err;
    EXPECT_EQ(Local("Файл: " + Visible(path) + "\n" + c.shown +
                    "\nCPU Type: във файла 24A, на машината 24A — съвпада"
                    "\nCPU Level: във файла 6, на машината 6 — съвпада"
                    "\nCPU Revision: във файла 801, на машината 801 — съвпада"
                    "\nМашината се различава от файла: HDD.\n" +
                    MsgLikelyCause("HDD", CauseVolumeRenewed) + "\n"),
              r.Out);
  }
}

#ifndef _WIN32  // (a Windows name is always UTF-16, and so UTF-8 here)
// A script reopens the file by "file", or by "file_bytes" where the name
// is not UTF-8 and "file" has U+FFFD in its place.
TEST(ShowCommand, JsonCarriesTheBytesOfAPathThatIsNotUtf8) {
  TempDir dir;
  struct Case {
    std::string name;
    bool bytes;
  } cases[] = {
      {"pc.si", false},          {"пк \\ \n.si", false},
      {"\xFF\xFE.si", true},     {"\xC0\xAF.si", true},  // an overlong "/"
      {"\xED\xA0\x80.si", true}, {"\xD0.si", true},      // a surrogate; cut short
  };
  for (const Case &c : cases) {
    std::string path = dir.Path(c.name);
    WriteFile(path, "( MachineName=PC;\r\n( MachineDescr=;\r\n( Hardware=0011223344556677;\r\n");
    Output r = Command({"--show", path, "--json"});
    ASSERT_EQ(0, r.Status) << r.Err;
    nlohmann::json json = nlohmann::json::parse(r.Out);
    EXPECT_EQ(c.bytes, json.contains("file_bytes")) << r.Out;
    // "file" stays as it was: U+FFFD where a byte is not UTF-8.
    std::string file = json.at("file").get<std::string>();
    if (c.bytes) {
      EXPECT_EQ(path, FromHex(json.at("file_bytes").get<std::string>())) << r.Out;
      EXPECT_NE(std::string::npos, file.find("\xEF\xBF\xBD")) << r.Out;
    } else {
      EXPECT_EQ(path, file);
    }
    EXPECT_EQ("PC", json.at("name"));
  }
}
#endif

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

namespace {

struct MachineCase {
  const char *what;
  bool isVirtual, emulated, container;
  const char *hypervisor, *platform;
  const char *kind;       // "kind" of --probe --json
  const char *firstLine;  // --probe's first line
  const char *cpu;        // the processor's stability
};

const MachineCase kMachines[] = {
    {"physical", false, false, false, "", "", "physical", "Машина: физическа", "stable"},
    {"KVM", true, false, false, "KVM", "", "virtual", "Машина: виртуална машина (хипервизор KVM)",
     "host-dependent"},
    {"Azure in a container", true, false, true, "Microsoft Hyper-V", "Microsoft Azure", "virtual",
     "Машина: виртуална машина (хипервизор Microsoft Hyper-V, платформа Microsoft Azure), "
     "в контейнер",
     "host-dependent"},
    {"EC2 by its firmware alone", true, false, false, "", "Amazon EC2", "virtual",
     "Машина: виртуална машина (платформа Amazon EC2)", "host-dependent"},
    {"x86 on ARM64", false, true, false, "", "", "emulated", "Машина: емулиран процесор",
     "emulated"},
    {"QEMU's TCG", true, true, false, "QEMU (TCG)", "", "emulated",
     "Машина: емулиран процесор (хипервизор QEMU (TCG))", "emulated"},
    {"container", false, false, true, "", "", "container", "Машина: контейнер", "stable"},
};

void Describe(const MachineCase &c, FakePlatform *fake) {
  fake->Machine.Virtual = c.isVirtual;
  fake->Machine.Emulated = c.emulated;
  fake->Machine.Container = c.container;
  fake->Machine.Hypervisor = c.hypervisor;
  fake->Machine.Platform = c.platform;
  if (c.isVirtual || c.emulated) fake->Machine.AddSource("CPUID", "leaf 0x40000000: test");
}

}  // namespace

// --probe names the machine's kind first and says of the processor what
// will change it; a batch run warns of it and still writes the file.
TEST(MachineKind, ProbeAndBatchRunTellTheMachinesKind) {
  TempDir dir;
  for (const MachineCase &c : kMachines) {
    SCOPED_TRACE(c.what);
    FakePlatform machine;
    Describe(c, &machine);
    ScopedPlatform scoped(&machine);
    ScopedEnv env("HARDWARE_SEAL_KEY", kKey);

    Output text = Command({"--probe"});
    ASSERT_EQ(0, text.Status);
    EXPECT_EQ(0u, text.Out.find(Local(c.firstLine) + "\n")) << text.Out;
    if (c.isVirtual || c.emulated) {
      EXPECT_NE(std::string::npos,
                text.Out.find(Local("  според: CPUID (leaf 0x40000000: test)\n")));
    }
    nlohmann::json json = nlohmann::json::parse(Command({"--probe", "--json"}).Out);
    EXPECT_EQ(c.kind, json["machine"]["kind"]);
    EXPECT_EQ(c.container, json["machine"]["container"]);
    if (*c.hypervisor)
      EXPECT_EQ(c.hypervisor, json["machine"]["hypervisor"]);
    else
      EXPECT_TRUE(json["machine"]["hypervisor"].is_null());
    if (*c.platform)
      EXPECT_EQ(c.platform, json["machine"]["platform"]);
    else
      EXPECT_TRUE(json["machine"]["platform"].is_null());
    EXPECT_EQ(c.cpu, json["devices"][1]["stability"]);
    EXPECT_EQ("stable", json["devices"][0]["stability"]);  // the disk's serial follows the disk

    Output batch = Command({"--name", "PC", "--output", dir.Path("pc.si")});
    EXPECT_EQ(0, batch.Status);
    EXPECT_EQ(Local(MsgWritten) + "\n", batch.Out);
    std::string warning;
    if (std::string(c.cpu) == "host-dependent") {
      std::string named = c.hypervisor;
      if (*c.platform) named += (named.empty() ? "" : ", ") + std::string(c.platform);
      warning = MsgHostDependentIdentity(named);
    } else if (std::string(c.cpu) == "emulated") {
      warning = MsgEmulatedIdentity;
    }
    EXPECT_EQ(warning.empty() ? "" : Local(warning) + "\n", batch.Err);
    EXPECT_NE("", ReadFile(dir.Path("pc.si")));
  }
}

// --check says beside the verdict what most likely changed a device, from
// what differs and the machine's kind; the verdict stays the records'.
TEST(MachineKind, CheckNamesTheLikelyCause) {
  TempDir dir;
  struct Case {
    const char *what;
    SystemInfo later;
    uint32_t serial;
    bool isVirtual;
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

// A planted link in a user namespace of one's own, over a /dev on tmpfs:
// --probe names each cause with what was read and both serials, the batch
// run seals the kernel's and warns, and --check says under a match that it
// proves nothing.
TEST(MachineKind, UnverifiedLayoutIsSaidEverywhere) {
  TempDir dir;
  FakePlatform planted;
  planted.Serial = 0x0BADC0DE;
  planted.VolumeSource.Set("/dev/disk/by-uuid", "/dev/disk/by-uuid/0BADC0DE", ValueStable);
  planted.VolumeSource.KernelName = "statfs f_fsid";
  planted.VolumeSource.KernelValue = 0x5E0A11B7;
  planted.Machine.Layout.Read = true;
  planted.Machine.Layout.UidMapRead = true;
  planted.Machine.Layout.UidMap = "0 1000 1";
  planted.Machine.Layout.DevType = "tmpfs";
  ScopedPlatform scoped(&planted);
  ScopedEnv env("HARDWARE_SEAL_KEY", kKey);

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
  EXPECT_EQ("5E0A11B7", json["devices"][0]["records"]["SerialNumber"]);
  EXPECT_EQ(nlohmann::json::parse(R"({"source": "/dev/disk/by-uuid", "value": "BADC0DE",
                                      "kernel_source": "statfs f_fsid",
                                      "kernel_value": "5E0A11B7"})"),
            json["devices"][0]["contradicted"]);
  EXPECT_TRUE(json["devices"][1]["contradicted"].is_null());

  Output batch = Command({"--name", "PC", "--output", dir.Path("pc.si")});
  EXPECT_EQ(0, batch.Status);
  EXPECT_EQ(Local("Внимание: стойностите, които са запечатани, не са потвърдени: " + causes +
                  ". Ядрото оспорва тома: " + contradiction +
                  ". Файлът може да не съответства на тази машина. Пуснете инспектора извън "
                  "собствено потребителско пространство от имена и с /dev на ядрото "
                  "(devtmpfs).\n"),
            batch.Err);

  Output check = Command({"--check", dir.Path("pc.si")});
  EXPECT_EQ(0, check.Status) << check.Err;
  std::string tail = Local(std::string(MsgMachineMatches) +
                           "\n  Стойностите на машината не са потвърдени: " + causes + "; " +
                           contradiction + ".\n");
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
  ScopedPlatform again(&honest);
  nlohmann::json plain = nlohmann::json::parse(Command({"--probe", "--json"}).Out);
  EXPECT_EQ("physical", plain["machine"]["kind"]);
  EXPECT_EQ(nlohmann::json::array(), plain["machine"]["unverified"]);
  EXPECT_EQ("", Command({"--name", "PC", "--output", dir.Path("honest.si")}).Err);
}

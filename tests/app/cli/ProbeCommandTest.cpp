// --probe against the fake platform: the machine's kind, each device's
// source and stability, through the command line in this process.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/core/Messages.h"
#include "tests/support/CommandLineRun.h"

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

#include "hardware/HardwareCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ScopedEnv.h"
#include "tests/support/SealedBlock.h"

namespace {

// A description of devices given as "HDD:SerialNumber=C4F19A2" entries.
void Describe(CSISection *description, const std::vector<std::string> &entries) {
  for (const std::string &entry : entries) {
    size_t colon = entry.find(':'), equals = entry.find('=');
    std::string device = entry.substr(0, colon);
    std::string record = entry.substr(colon + 1, equals - colon - 1);
    description->AddSection(device.c_str())
        ->SetRecord(record.c_str(), entry.substr(equals + 1).c_str());
  }
}

// A verdict as "HDD SerialNumber file/machine", "-" for a side without it.
std::string Shown(const CRecordVerdict &v) {
  return v.Device + " " + v.Record + " " + (v.InFile ? v.File : "-") + "/" +
         (v.OnMachine ? v.Machine : "-");
}

}  // namespace

// What opening a sealed block says of every kind of block it may meet.
TEST(HardwareCheck, UnsealNamesWhatTheBlockIs) {
  const char kKey[] = "TestKey12345678";
  ScopedEnv env("HARDWARE_SEAL_KEY", kKey);
  const std::string description =
      "{ HDD;\r\n( SerialNumber=C4F19A2;\r\n\r\n}\r\n{ CPU;\r\n( Type=24A;\r\n( Level=6;\r\n"
      "( Revision=801;\r\n\r\n}\r\n   ";  // 96 bytes: whole blocks
  std::string damaged = SealedHex(description, kKey);
  damaged[20] = damaged[20] == '0' ? '1' : '0';
  struct Case {
    const char *what;
    std::string hex;
    EUnsealResult result;
  } cases[] = {
      {"sealed description", SealedHex(description, kKey), UnsealOpened},
      {"padded with spaces", SealedHex("{ HDD;\r\n\r\n}\r\n   ", kKey), UnsealOpened},
      {"text, but not a description", SealedHex("just a note, but not any device", kKey),
       UnsealMalformed},
      {"a description with a section inside a device",
       SealedHex("{ HDD;\r\n{ X;\r\n\r\n}\r\n\r\n}\r\n", kKey), UnsealMalformed},
      {"a whole block of padding", SealedHex("{ HDD;\r\n\r\n}\r\n" + std::string(11, ' '), kKey),
       UnsealMalformed},
      {"one digit changed", damaged, UnsealDamaged},
      {"another key", SealedHex(description, "OtherKey1234567"), UnsealOtherKey},
      {"not whole blocks", SealedHex(description, kKey).substr(2), UnsealDamaged},
      {"not hexadecimal", std::string(16, 'G'), UnsealDamaged},
      {"empty", "", UnsealDamaged},
  };
  for (const Case &c : cases) {
    CSISection opened;
    EXPECT_EQ(c.result, UnsealHardware(c.hex.c_str(), &opened)) << c.what;
    if (c.result != UnsealOpened) {
      EXPECT_EQ(0u, opened.GetItemCount()) << c.what;
    }
  }
  ScopedEnv noKey("HARDWARE_SEAL_KEY", "short");
  CSISection opened;
  EXPECT_EQ(UnsealKeyInvalid, UnsealHardware(SealedHex(description, kKey).c_str(), &opened));
}

TEST(HardwareCheck, ComparesRecordByRecordInTheFilesOrderThenTheMachines) {
  struct Case {
    const char *what;
    std::vector<std::string> file, machine;
    std::vector<std::string> verdicts;
    std::vector<std::string> differing;
  } cases[] = {
      {"same",
       {"HDD:SerialNumber=C4F19A2", "CPU:Type=24A", "CPU:Level=6"},
       {"HDD:SerialNumber=C4F19A2", "CPU:Type=24A", "CPU:Level=6"},
       {"HDD SerialNumber C4F19A2/C4F19A2", "CPU Type 24A/24A", "CPU Level 6/6"},
       {}},
      {"a value changed",
       {"HDD:SerialNumber=C4F19A2", "CPU:Type=24A"},
       {"HDD:SerialNumber=5E0A11B7", "CPU:Type=24A"},
       {"HDD SerialNumber C4F19A2/5E0A11B7", "CPU Type 24A/24A"},
       {"HDD"}},
      {"the machine's devices in another order",
       {"HDD:SerialNumber=1", "CPU:Type=24A"},
       {"CPU:Type=24A", "HDD:SerialNumber=1"},
       {"HDD SerialNumber 1/1", "CPU Type 24A/24A"},
       {}},
      {"a record only on the machine, then a device only on the machine",
       {"CPU:Type=24A"},
       {"CPU:Type=24A", "CPU:Revision=801", "HDD:SerialNumber=1"},
       {"CPU Type 24A/24A", "CPU Revision -/801", "HDD SerialNumber -/1"},
       {"CPU", "HDD"}},
      {"a volume the machine no longer reports",
       {"HDD:SerialNumber=1", "CPU:Type=24A"},
       {"CPU:Type=24A"},
       {"HDD SerialNumber 1/-", "CPU Type 24A/24A"},
       {"HDD"}},
      {"an empty value is still a value",
       {"CPU:Revision="},
       {"CPU:Revision=801"},
       {"CPU Revision /801"},
       {"CPU"}},
  };
  for (const Case &c : cases) {
    CSISection file, machine;
    Describe(&file, c.file);
    Describe(&machine, c.machine);
    std::vector<CRecordVerdict> verdicts = CompareDescriptions(file, machine);
    std::vector<std::string> shown;
    for (const CRecordVerdict &v : verdicts) shown.push_back(Shown(v));
    EXPECT_EQ(c.verdicts, shown) << c.what;
    EXPECT_EQ(c.differing, DifferingDevices(verdicts)) << c.what;
  }
}

// A sealed block of a few megabytes can name a million devices; each
// differing device is listed once, in the file's order, in linear time.
TEST(HardwareCheck, MillionDevicesAreComparedAndListedOnce) {
  const unsigned count = 1000000;
  CSISection file, machine;
  for (unsigned i = 0; i < count; i++) {
    CSISection *device = file.AppendSection(("D" + std::to_string(i)).c_str());
    device->AppendRecord("A", "1");
    device->AppendRecord("B", "2");  // only in the file: D0 differs by it
  }
  machine.AddSection("D0")->SetRecord("A", "1");
  std::vector<CRecordVerdict> verdicts = CompareDescriptions(file, machine);
  ASSERT_EQ(2u * count, verdicts.size());
  EXPECT_TRUE(verdicts[0].Match());
  std::vector<std::string> differing = DifferingDevices(verdicts);
  ASSERT_EQ(count, differing.size());
  EXPECT_EQ("D0", differing.front());
  EXPECT_EQ("D999999", differing.back());
  // The causes too, in one pass: D0 is on the machine, the rest are not.
  std::vector<CDeviceCause> causes = LikelyCauses(verdicts, CMachineKind());
  ASSERT_EQ(count, causes.size());
  EXPECT_EQ(CauseNone, causes.front().Cause);
  EXPECT_EQ(CauseNotRead, causes.back().Cause);
}

// The likely cause of each difference, from what differs and the machine's
// kind: a suggestion per differing device, in their order.
TEST(HardwareCheck, LikelyCausesOfADifference) {
  struct Case {
    const char *what;
    std::vector<std::string> file, machine;
    bool isVirtual;
    std::vector<std::string> causes;  // "CPU host-generation"
  } cases[] = {
      {"matching", {"CPU:Type=24A", "CPU:Level=6"}, {"CPU:Type=24A", "CPU:Level=6"}, true, {}},
      {"level on a virtual machine",
       {"CPU:Type=24A", "CPU:Level=6", "CPU:Revision=801"},
       {"CPU:Type=24A", "CPU:Level=19", "CPU:Revision=101"},
       true,
       {"CPU host-generation"}},
      {"level on a physical machine",
       {"CPU:Type=24A", "CPU:Level=6"},
       {"CPU:Type=24A", "CPU:Level=19"},
       false,
       {"CPU other-processor"}},
      {"type on a virtual machine",
       {"CPU:Type=24A", "CPU:Level=6"},
       {"CPU:Type=21D8", "CPU:Level=6"},
       true,
       {"CPU other-processor"}},
      {"the volume, then the processor",
       {"HDD:SerialNumber=C4F19A2", "CPU:Type=24A", "CPU:Level=6"},
       {"HDD:SerialNumber=5E0A11B7", "CPU:Type=24A", "CPU:Level=7"},
       true,
       {"HDD volume-renewed", "CPU host-generation"}},
      {"a device not read here",
       {"HDD:SerialNumber=C4F19A2", "CPU:Type=24A"},
       {"CPU:Type=24A"},
       false,
       {"HDD not-read"}},
      {"a device the program does not describe",
       {"NIC:MAC=1", "CPU:Type=24A"},
       {"NIC:MAC=2", "CPU:Type=24A"},
       false,
       {"NIC unknown"}},
  };
  for (const Case &c : cases) {
    CSISection file, machine;
    Describe(&file, c.file);
    Describe(&machine, c.machine);
    CMachineKind kind;
    kind.Virtual = c.isVirtual;
    std::vector<std::string> causes;
    for (const CDeviceCause &cause : LikelyCauses(CompareDescriptions(file, machine), kind))
      causes.push_back(cause.Device + " " + CauseName(cause.Cause));
    EXPECT_EQ(c.causes, causes) << c.what;
  }
}

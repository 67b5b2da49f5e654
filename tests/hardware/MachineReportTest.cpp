#include "hardware/MachineReport.h"

#include <gtest/gtest.h>

#include "hardware/VelMachineInfo.h"
#include "tests/support/FakePlatform.h"

TEST(MachineReport, NamesEachSourceBesideTheRecordsItSeals) {
  struct Case {
    const char *volumeSource;
    EValueStability volume;
    bool volumeFails;
    EValueStability expected;
    bool unstable;
  } cases[] = {
      {"/dev/disk/by-uuid", ValueStable, false, ValueStable, false},
      {"libblkid", ValueStable, false, ValueStable, false},
      {"statfs f_fsid", ValueUnstable, false, ValueUnstable, true},
      {"statfs f_fsid", ValueStable, true, ValueAbsent, false},
  };
  for (const Case &c : cases) {
    FakePlatform fake;
    fake.VolumeSource = FakePlatform::Source(c.volumeSource, c.volume);
    fake.SystemSource = FakePlatform::Source("/proc/cpuinfo", ValueStable);
    fake.VolumeFails = c.volumeFails;
    ScopedPlatform scoped(&fake);
    CVelMachineInfo machine;
    CMachineReport report;
    machine.InspectMachine(&report);

    ASSERT_EQ(2u, report.Devices.size());
    const CDeviceReport &hdd = report.Devices[0], &cpu = report.Devices[1];
    EXPECT_EQ("HDD", hdd.Id);
    EXPECT_EQ(c.volumeSource, hdd.Source.Name);
    EXPECT_EQ(c.expected, hdd.Source.Stability) << c.volumeSource;
    EXPECT_EQ(c.unstable, report.HasUnstableValue());
    // The records are those of the section that is sealed.
    CSISection sealed;
    machine.GetInfo(&sealed);
    if (c.volumeFails) {
      EXPECT_TRUE(hdd.Records.empty());
      EXPECT_TRUE(sealed.GetSection("HDD")->IsNull());
    } else {
      ASSERT_EQ(1u, hdd.Records.size());
      EXPECT_EQ("SerialNumber", hdd.Records[0].first);
      EXPECT_EQ("C4F19A2", hdd.Records[0].second);
    }
    EXPECT_EQ("CPU", cpu.Id);
    EXPECT_EQ("Processor", cpu.Description);
    EXPECT_EQ("/proc/cpuinfo", cpu.Source.Name);
    ASSERT_EQ(3u, cpu.Records.size());
    EXPECT_EQ("Revision", cpu.Records[2].first);
    EXPECT_EQ("801", cpu.Records[2].second);
  }
  EXPECT_STREQ("stable", StabilityName(ValueStable));
  EXPECT_STREQ("unstable", StabilityName(ValueUnstable));
  EXPECT_STREQ("absent", StabilityName(ValueAbsent));
}

// What the machine's kind makes of each device's values: a virtual
// machine's processor is the host's, one behind an emulator the emulator's;
// the volume's follow the disk and stay as they were; an unstable volume
// marks a container. The sealed records never change.
TEST(MachineReport, MachineKindSaysWhatChangesTheValues) {
  struct Case {
    bool isVirtual, emulated, container;
    EValueStability volume;
    EValueStability cpu;
    bool container_after;
    EMachineKind kind;
  } cases[] = {
      {false, false, false, ValueStable, ValueStable, false, MachinePhysical},
      {true, false, false, ValueStable, ValueHostDependent, false, MachineVirtual},
      {true, true, false, ValueStable, ValueEmulated, false, MachineEmulated},
      {false, true, false, ValueStable, ValueEmulated, false, MachineEmulated},
      {false, false, true, ValueStable, ValueStable, true, MachineContainer},
      {false, false, false, ValueUnstable, ValueStable, true, MachineContainer},
      {true, false, false, ValueUnstable, ValueHostDependent, true, MachineVirtual},
  };
  std::string sealedBefore;
  for (const Case &c : cases) {
    FakePlatform fake;
    fake.VolumeSource = FakePlatform::Source("statfs f_fsid", c.volume);
    fake.Machine.Virtual = c.isVirtual;
    fake.Machine.Emulated = c.emulated;
    fake.Machine.Container = c.container;
    if (c.isVirtual) fake.Machine.Hypervisor = "KVM";
    ScopedPlatform scoped(&fake);
    CVelMachineInfo machine;
    CMachineReport report;
    machine.InspectMachine(&report);
    ASSERT_EQ(2u, report.Devices.size());
    EXPECT_EQ(c.volume, report.Devices[0].Source.Stability);
    EXPECT_EQ(c.cpu, report.Devices[1].Source.Stability);
    EXPECT_EQ(c.container_after, report.Machine.Container);
    EXPECT_EQ(c.kind, report.Machine.Kind());
    EXPECT_EQ(c.cpu == ValueHostDependent, report.HasHostDependentValue());
    EXPECT_EQ(c.cpu == ValueEmulated, report.HasEmulatedValue());
    CSISection sealed;
    machine.GetInfo(&sealed);
    std::string cpu = sealed.GetSection("CPU")->GetRecord("Level")->ValueRef().Get();
    if (sealedBefore.empty()) sealedBefore = cpu;
    EXPECT_EQ(sealedBefore, cpu);
  }
  EXPECT_STREQ("host-dependent", StabilityName(ValueHostDependent));
  EXPECT_STREQ("emulated", StabilityName(ValueEmulated));
}

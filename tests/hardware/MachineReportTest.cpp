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

// Who laid out the files the readings come from: the first user namespace
// with the kernel's devtmpfs leaves the values as they are; a user
// namespace of one's own, a user-ID map that cannot be read, or udev's
// links on another file system make the volume unverified, and the machine.
// A processor read from a file is unverified with them; one read through
// CPUID is not. A system without these readings (Windows) says nothing.
TEST(MachineReport, LayoutTheUserCouldHaveMadeLeavesTheValuesUnverified) {
  const char kInitial[] = "0 0 4294967295";
  struct Case {
    const char *what;
    bool read, uidMapRead;
    const char *uidMap, *devType, *cpuSource;
    std::vector<EUnverifiedCause> causes;
    EValueStability volume, cpu;
    EMachineKind kind;
  } cases[] = {
      {"first namespace, devtmpfs",
       true,
       true,
       kInitial,
       "devtmpfs",
       "CPUID",
       {},
       ValueStable,
       ValueStable,
       MachinePhysical},
      {"unshare -Ur",
       true,
       true,
       "0 1000 1",
       "devtmpfs",
       "CPUID",
       {UnverifiedUserNamespace},
       ValueUnverified,
       ValueStable,
       MachineUnverified},
      {"all but one ID mapped",
       true,
       true,
       "0 0 4294967294",
       "devtmpfs",
       "CPUID",
       {UnverifiedUserNamespace},
       ValueUnverified,
       ValueStable,
       MachineUnverified},
      {"a second line",
       true,
       true,
       "0 0 4294967295 1 1 1",
       "devtmpfs",
       "CPUID",
       {UnverifiedUserNamespace},
       ValueUnverified,
       ValueStable,
       MachineUnverified},
      {"/dev on tmpfs",
       true,
       true,
       kInitial,
       "tmpfs",
       "CPUID",
       {UnverifiedDevNotDevtmpfs},
       ValueUnverified,
       ValueStable,
       MachineUnverified},
      {"/dev of no known type",
       true,
       true,
       kInitial,
       "",
       "CPUID",
       {UnverifiedDevNotDevtmpfs},
       ValueUnverified,
       ValueStable,
       MachineUnverified},
      {"no uid_map from the kernel's proc",
       true,
       false,
       "",
       "devtmpfs",
       "CPUID",
       {UnverifiedNoUidMap},
       ValueUnverified,
       ValueStable,
       MachineUnverified},
      {"the planted layout, processor from a file",
       true,
       true,
       "0 1000 1",
       "tmpfs",
       "/proc/cpuinfo",
       {UnverifiedUserNamespace, UnverifiedDevNotDevtmpfs},
       ValueUnverified,
       ValueUnverified,
       MachineUnverified},
      {"no such readings",
       false,
       false,
       "",
       "",
       "/proc/cpuinfo",
       {},
       ValueStable,
       ValueStable,
       MachinePhysical},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    fake.VolumeSource = FakePlatform::Source("/dev/disk/by-uuid", ValueStable);
    fake.SystemSource = FakePlatform::Source(c.cpuSource, ValueStable);
    fake.Machine.Layout.Read = c.read;
    fake.Machine.Layout.UidMapRead = c.uidMapRead;
    fake.Machine.Layout.UidMap = c.uidMap;
    fake.Machine.Layout.DevType = c.devType;
    ScopedPlatform scoped(&fake);
    CVelMachineInfo machine;
    CMachineReport report;
    machine.InspectMachine(&report);
    EXPECT_EQ(c.causes, report.Machine.Unverified);
    EXPECT_EQ(c.kind, report.Machine.Kind());
    EXPECT_EQ(c.volume, report.Devices[0].Source.Stability);
    EXPECT_EQ(c.cpu, report.Devices[1].Source.Stability);
    EXPECT_EQ(!c.causes.empty(), report.HasUnverifiedValue());
    // The same values are sealed either way.
    ASSERT_EQ(1u, report.Devices[0].Records.size());
    EXPECT_EQ("C4F19A2", report.Devices[0].Records[0].second);
  }
  EXPECT_STREQ("unverified", StabilityName(ValueUnverified));
  EXPECT_STREQ("unverified", MachineKindName(MachineUnverified));
  CLayoutReading layout;
  layout.UidMap = "0 1000 1";
  EXPECT_EQ("/proc/self/uid_map: 0 1000 1", UnverifiedCauseDetail(UnverifiedUserNamespace, layout));
  EXPECT_EQ("/dev: ?", UnverifiedCauseDetail(UnverifiedDevNotDevtmpfs, layout));
}

// ext2/3/4's f_fsid is the kernel's reading of the UUID: where a link named
// another, the kernel's value is sealed, and the source keeps both.
TEST(MachineReport, KernelsReadingOfTheVolumeWinsOverItsLinks) {
  struct Case {
    const char *what;
    const char *kernelName;
    uint32_t kernelValue;
    const char *sealed;
    bool contradicted;
    EValueStability volume;
  } cases[] = {
      {"no second reading", "", 0, "BADC0DE", false, ValueStable},
      {"the kernel agrees", "statfs f_fsid", 0x0BADC0DE, "BADC0DE", false, ValueStable},
      {"the kernel says otherwise", "statfs f_fsid", 0x5E0A11B7, "5E0A11B7", true, ValueUnverified},
      {"the kernel's serial is zero", "statfs f_fsid", 0, "0", true, ValueUnverified},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    fake.Serial = 0x0BADC0DE;
    fake.VolumeSource.Set("/dev/disk/by-uuid", "/dev/disk/by-uuid/0BADC0DE", ValueStable);
    fake.VolumeSource.KernelName = c.kernelName;
    fake.VolumeSource.KernelValue = c.kernelValue;
    ScopedPlatform scoped(&fake);
    CVelMachineInfo machine;
    CMachineReport report;
    machine.InspectMachine(&report);
    const CValueSource &source = report.Devices[0].Source;
    EXPECT_EQ(c.volume, source.Stability);
    EXPECT_EQ(c.contradicted, source.Contradicted);
    EXPECT_EQ(c.contradicted, report.HasUnverifiedValue());
    if (c.contradicted) {
      EXPECT_EQ(0x0BADC0DEu, source.FileValue);
    }
    CSISection sealed;
    machine.GetInfo(&sealed);
    EXPECT_STREQ(c.sealed, sealed.GetSection("HDD")->GetRecord("SerialNumber")->ValueRef().Get());
    EXPECT_EQ(MachinePhysical, report.Machine.Kind());
  }
}

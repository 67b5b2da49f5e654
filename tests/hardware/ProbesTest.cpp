#include <gtest/gtest.h>

#include <string>

#include "hardware/HDDInfo.h"
#include "hardware/ProcessorInfo.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/SITree.h"

TEST(HDDInfo, SerialIsUpperHexWithoutLeadingZeros) {
  struct Case {
    uint32_t serial;
    const char *text;
  } cases[] = {{0, "0"}, {0xFFFFFFFF, "FFFFFFFF"}, {0x0000ABCD, "ABCD"}, {0x0C4F19A2, "C4F19A2"}};
  for (const Case &c : cases) {
    FakePlatform fake;
    fake.Serial = c.serial;
    ScopedPlatform scoped(&fake);
    CHDDInfo probe;
    CSISection section("HDD");
    ASSERT_TRUE(probe.Inspect(&section));
    EXPECT_EQ(c.text, Value(section, "SerialNumber"));
    EXPECT_EQ(1u, section.GetItemCount());
  }
}

TEST(HDDInfo, AsksTheRootOfTheSystemDirectory) {
  FakePlatform fake;
  fake.WindowsDirectory = "D:\\WINNT\\SYSTEM";
  ScopedPlatform scoped(&fake);
  CHDDInfo probe;
  CSISection section("HDD");
  ASSERT_TRUE(probe.Inspect(&section));
  ASSERT_EQ(1u, fake.VolumeRoots.size());
  EXPECT_EQ("D:\\", fake.VolumeRoots[0]);
}

TEST(HDDInfo, FailingQueryLeavesSectionUntouched) {
  FakePlatform fake;
  fake.VolumeFails = true;
  ScopedPlatform scoped(&fake);
  CHDDInfo probe;
  CSISection section("HDD");
  EXPECT_FALSE(probe.Inspect(&section));
  EXPECT_EQ(0u, section.GetItemCount());

  fake.WindowsDirectory.clear();  // no system directory at all
  fake.VolumeFails = false;
  fake.VolumeRoots.clear();
  EXPECT_FALSE(probe.Inspect(&section));
}

TEST(HDDInfo, ReplacesAnExistingRecord) {
  FakePlatform fake;
  ScopedPlatform scoped(&fake);
  CHDDInfo probe;
  CSISection section("HDD");
  section.SetRecord("SerialNumber", "old");
  ASSERT_TRUE(probe.Inspect(&section));
  EXPECT_EQ(1u, section.GetItemCount());
  EXPECT_EQ("C4F19A2", Value(section, "SerialNumber"));
}

TEST(ProcessorInfo, Windows95RuleTable) {
  struct Case {
    uint32_t platform;
    uint32_t minor;
    const char *level;
    const char *revision;
  } cases[] = {
      {CPlatform::PlatformWin32Windows, 0, "0", "0"},
      {CPlatform::PlatformWin32Windows, 10, "6", "801"},
      {CPlatform::PlatformWin32NT, 0, "6", "801"},
      {0, 0, "6", "801"},
  };
  for (const Case &c : cases) {
    FakePlatform fake;
    fake.PlatformId = c.platform;
    fake.MinorVersion = c.minor;
    ScopedPlatform scoped(&fake);
    CProcessorInfo probe;
    CSISection section("CPU");
    ASSERT_TRUE(probe.Inspect(&section));
    ASSERT_EQ(3u, section.GetItemCount());
    EXPECT_STREQ("Type", section.GetItem(0)->GetName().Get());
    EXPECT_STREQ("Level", section.GetItem(1)->GetName().Get());
    EXPECT_STREQ("Revision", section.GetItem(2)->GetName().Get());
    EXPECT_EQ("24A", Value(section, "Type"));
    EXPECT_EQ(c.level, Value(section, "Level")) << c.platform << "/" << c.minor;
    EXPECT_EQ(c.revision, Value(section, "Revision")) << c.platform << "/" << c.minor;
  }
}

// Published MIDR_EL1 values (the kernel's /proc/cpuinfo of each machine,
// or Windows' "CP 4000" registry value) and what the file holds for them.
TEST(ProcessorInfo, Arm64MidrTable) {
  struct Case {
    uint64_t midr;
    const char *core;
    const char *revision;
    const char *detail;
  } cases[] = {
      {0x413FD0C1, "Neoverse N1 r3p1 (AWS Graviton2)", "301",
       "mrs: 0x413FD0C1 (implementer 0x41, part 0xD0C, r3p1)"},
      {0x411FD401, "Neoverse V1 r1p1 (AWS Graviton3)", "101",
       "mrs: 0x411FD401 (implementer 0x41, part 0xD40, r1p1)"},
      {0x410FD083, "Cortex-A72 r0p3 (Raspberry Pi 4)", "3",
       "mrs: 0x410FD083 (implementer 0x41, part 0xD08, r0p3)"},
      {0x410FD4C0, "Cortex-X1C r0p0 (Snapdragon 8cx Gen 3)", "0",
       "mrs: 0x410FD4C0 (implementer 0x41, part 0xD4C, r0p0)"},
      {0x511F0011, "Oryon r1p1 (Snapdragon X)", "101",
       "mrs: 0x511F0011 (implementer 0x51, part 0x001, r1p1)"},
      // The upper half of the register is reserved: shown and sealed the same.
      {0xFFFFFFFF00000000ull | 0x61FF023F, "a variant and revision of 15", "F0F",
       "mrs: 0x61FF023F (implementer 0x61, part 0x023, r15p15)"},
  };
  for (const Case &c : cases) {
    FakePlatform fake;
    fake.Midr = c.midr;
    ScopedPlatform scoped(&fake);
    CProcessorInfo probe;
    CSISection section("CPU");
    ASSERT_TRUE(probe.Inspect(&section));
    EXPECT_EQ("0", Value(section, "Type")) << c.core;
    EXPECT_EQ("8", Value(section, "Level")) << c.core;
    EXPECT_EQ(c.revision, Value(section, "Revision")) << c.core;
    EXPECT_EQ("MIDR_EL1", probe.GetSource().Name) << c.core;
    EXPECT_EQ(c.detail, probe.GetSource().Detail) << c.core;
    EXPECT_EQ(ValueStable, probe.GetSource().Stability) << c.core;
  }
}

TEST(ProcessorInfo, LargeValuesInHex) {
  FakePlatform fake;
  fake.System = {0xFFFFFFFF, 0x000F, 0xA701};
  ScopedPlatform scoped(&fake);
  CProcessorInfo probe;
  CSISection section("CPU");
  ASSERT_TRUE(probe.Inspect(&section));
  EXPECT_EQ("FFFFFFFF", Value(section, "Type"));
  EXPECT_EQ("F", Value(section, "Level"));
  EXPECT_EQ("A701", Value(section, "Revision"));
  // Each inspection reads anew.
  fake.System.wProcessorLevel = 0;
  ASSERT_TRUE(probe.Inspect(&section));
  EXPECT_EQ("0", Value(section, "Level"));
  EXPECT_EQ(2, fake.SystemInfoCalls);
}

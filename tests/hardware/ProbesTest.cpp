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

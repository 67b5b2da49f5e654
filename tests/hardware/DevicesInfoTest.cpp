/*
 * Checks how the list of device probes fills a section: each probe that succeeds leaves a
 * subsection named by its id, in list order, and one that fails leaves nothing. The real probes
 * run against a fake platform, while small test probes cover failure and ownership.
 */
#include "hardware/DevicesInfo.h"

#include <gtest/gtest.h>

#include "tests/support/FakePlatform.h"

namespace {

// A probe that counts its instances and fails or succeeds as told.
class CTestProbe : public CDeviceInfo {
 public:
  // Live goes up here and down in the destructor, so a leaked or doubly deleted probe shows in the
  // count.
  CTestProbe(const char *id, bool works) : m_Id(id), m_Works(works) { Live++; }
  ~CTestProbe() override { Live--; }
  ULCharHolder GetId() override { return m_Id; }
  ULCharHolder GetDescription() override { return "Test"; }
  bool Inspect(CSISection *section) override {
    section->SetRecord("Written", "1");  // even when failing
    return m_Works;
  }
  static int Live;

 private:
  const char *m_Id;
  bool m_Works;
};
int CTestProbe::Live = 0;

class CTestDevices : public CDevicesInfo {
 public:
  // NoDevices() keeps the standard probes out, so the list holds just the two added here.
  CTestDevices(bool firstWorks, bool secondWorks) : CDevicesInfo(NoDevices()) {
    AddDevice(new CTestProbe("A", firstWorks));
    AddDevice(new CTestProbe("B", secondWorks));
  }
};

}  // namespace

TEST(DevicesInfo, ListsHddThenCpu) {
  CDevicesInfo devices;
  ASSERT_EQ(2u, devices.GetCount());
  EXPECT_STREQ("HDD", devices.GetDevice(0)->GetId().Get());
  EXPECT_STREQ("Hard disk drive", devices.GetDevice(0)->GetDescription().Get());
  EXPECT_STREQ("CPU", devices.GetDevice(1)->GetId().Get());
  EXPECT_STREQ("Processor", devices.GetDevice(1)->GetDescription().Get());
}

TEST(DevicesInfo, CollectReplacesContentsAndKeepsName) {
  FakePlatform fake;
  ScopedPlatform scoped(&fake);
  CSISection section("Machine");
  section.SetRecord("Old", "1");
  section.AddSection("CPU")->SetRecord("Stale", "1");
  CDevicesInfo devices;
  devices.Collect(&section);
  EXPECT_STREQ("Machine", section.GetName().Get());
  ASSERT_EQ(2u, section.GetItemCount());
  EXPECT_STREQ("HDD", section.GetItem(0)->GetName().Get());
  EXPECT_STREQ("CPU", section.GetItem(1)->GetName().Get());
  // A missing record comes back as an object whose IsNull is true, so the call can be chained
  // without a pointer check.
  EXPECT_TRUE(section.GetSection("CPU")->GetRecord("Stale")->IsNull());

  devices.Collect(&section);  // no duplicates the second time
  EXPECT_EQ(2u, section.GetItemCount());
}

TEST(DevicesInfo, FailingVolumeLeavesCpuAlone) {
  FakePlatform fake;
  fake.VolumeFails = true;
  ScopedPlatform scoped(&fake);
  CSISection section;
  CDevicesInfo devices;
  devices.Collect(&section);
  ASSERT_EQ(1u, section.GetItemCount());
  EXPECT_STREQ("CPU", section.GetItem(0)->GetName().Get());
  EXPECT_FALSE(section.IsNull());
  // Collecting does not give a name to a section that had none.
  EXPECT_FALSE(section.GetName().IsSet());
}

TEST(DevicesInfo, FailedProbesAreRemovedWithWhatTheyWrote) {
  // The counter is static and shared between tests, so it is reset before counting.
  CTestProbe::Live = 0;
  {
    CTestDevices devices(false, true);
    CSISection section;
    devices.Collect(&section);
    ASSERT_EQ(1u, section.GetItemCount());
    // A wrote a record before failing, yet only B is left, so the whole subsection of a failed
    // probe is dropped.
    EXPECT_STREQ("B", section.GetItem(0)->GetName().Get());

    CTestDevices none(false, false);
    CSISection empty;
    none.Collect(&empty);
    EXPECT_EQ(0u, empty.GetItemCount());
    EXPECT_FALSE(empty.IsNull());
    // Two lists of two probes make 4: a failed probe loses its subsection but stays in its list
    // until the list is destroyed.
    EXPECT_EQ(4, CTestProbe::Live);
  }
  EXPECT_EQ(0, CTestProbe::Live);  // each deleted exactly once
}

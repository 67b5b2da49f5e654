#include "si/SISection.h"

#include <gtest/gtest.h>

TEST(SISection, DefaultIsNullAndEveryLookupMisses) {
  CSISection section;
  EXPECT_TRUE(section.IsNull());
  EXPECT_FALSE(section.GetName().IsSet());
  EXPECT_EQ(0u, section.GetItemCount());
  EXPECT_EQ(&SINullSection, section.GetItem(0));
  EXPECT_EQ(&SINullRecord, section.GetRecord("A"));
  EXPECT_EQ(&SINullSection, section.GetSection("A"));
  EXPECT_EQ(CSIBase::TypeSection, section.GetType());
  EXPECT_EQ(CSIBase::TypeRecord, SINullRecord.GetType());
}

TEST(SISection, FirstRecordMakesSectionNonNullButUnnamed) {
  CSISection section;
  CSIRecord *record = section.SetRecord("A", "1");
  EXPECT_FALSE(record->IsNull());
  EXPECT_FALSE(section.IsNull());
  EXPECT_FALSE(section.GetName().IsSet());
  EXPECT_EQ(1u, section.GetItemCount());
}

TEST(SISection, EmptyAndNullNamesAreRefused) {
  for (const char *name : {static_cast<const char *>(nullptr), ""}) {
    CSISection section(name);
    EXPECT_TRUE(section.IsNull());
    CSIRecord record(name, "value");
    EXPECT_TRUE(record.IsNull());
    EXPECT_STREQ("value", record.GetValue().Get());

    CSISection named("N");
    named.SetName(name);
    EXPECT_STREQ("N", named.GetName().Get());
    EXPECT_EQ(&SINullRecord, named.SetRecord(name, "x"));
    EXPECT_EQ(&SINullSection, named.AddSection(name));
    EXPECT_EQ(0u, named.GetItemCount());
  }
}

TEST(SISection, SetRecordUpdatesInPlace) {
  CSISection section;
  CSIRecord *a = section.SetRecord("A", "1");
  section.SetRecord("B", "2");
  EXPECT_EQ(a, section.SetRecord("A", "3"));
  EXPECT_EQ(2u, section.GetItemCount());
  EXPECT_EQ(a, section.GetItem(0));
  EXPECT_STREQ("3", a->GetValue().Get());
  EXPECT_EQ(a, section.SetRecord("A", nullptr));
  EXPECT_FALSE(a->GetValue().IsSet());
  CSIRecord *unset = section.SetRecord("C", nullptr);
  EXPECT_FALSE(unset->IsNull());
  EXPECT_FALSE(unset->GetValue().IsSet());
}

TEST(SISection, AddSectionReturnsExisting) {
  CSISection section;
  CSISection *sub = section.AddSection("S");
  EXPECT_FALSE(sub->IsNull());
  EXPECT_STREQ("S", sub->GetName().Get());
  EXPECT_EQ(sub, section.AddSection("S"));
  EXPECT_EQ(1u, section.GetItemCount());
  EXPECT_EQ(sub, section.GetSection("S"));
  EXPECT_EQ(&SINullSection, section.GetSection("s"));  // case-sensitive
}

TEST(SISection, FirstMatchOfTheOtherKindHidesLaterChildren) {
  CSISection section;
  section.AddSection("A");
  section.SetRecord("A", "1");
  section.SetRecord("A", "2");
  EXPECT_EQ(3u, section.GetItemCount());
  EXPECT_EQ(&SINullRecord, section.GetRecord("A"));

  section.SetRecord("B", "1");
  section.AddSection("B");
  section.AddSection("B");
  EXPECT_EQ(6u, section.GetItemCount());
  EXPECT_EQ(&SINullSection, section.GetSection("B"));
}

TEST(SISection, GetItemAtCountMisses) {
  CSISection section("S");
  section.SetRecord("A", "1");
  EXPECT_EQ(&SINullSection, section.GetItem(1));
}

TEST(SISection, RemoveSection) {
  CSISection section;
  CSISection other;
  CSISection *foreign = other.AddSection("X");
  CSISection *a = section.AddSection("A");
  section.AddSection("B");
  EXPECT_FALSE(section.RemoveSection(foreign));
  EXPECT_EQ(1u, other.GetItemCount());
  EXPECT_TRUE(section.RemoveSection(a));
  EXPECT_EQ(1u, section.GetItemCount());
  EXPECT_STREQ("B", section.GetItem(0)->GetName().Get());
  EXPECT_TRUE(section.RemoveSection(section.GetSection("B")));
  EXPECT_EQ(0u, section.GetItemCount());
  EXPECT_FALSE(section.IsNull());
}

TEST(SISection, ClearThenSetName) {
  CSISection section("S");
  section.SetRecord("A", "1");
  section.AddSection("B")->SetRecord("C", "2");
  section.Clear();
  EXPECT_TRUE(section.IsNull());
  EXPECT_FALSE(section.GetName().IsSet());
  EXPECT_EQ(0u, section.GetItemCount());
  section.SetName("T");
  EXPECT_FALSE(section.IsNull());
}

TEST(SISection, AssignIsDeepAndIndependent) {
  CSISection source("Root");
  source.SetRecord("A", "1");
  CSISection *sub = source.AddSection("Sub");
  sub->SetRecord("B", "2");
  sub->AddSection("Inner")->SetRecord("C", nullptr);

  CSISection copy;
  copy.SetRecord("Old", "x");
  copy.Assign(source);
  EXPECT_FALSE(copy.IsNull());
  EXPECT_STREQ("Root", copy.GetName().Get());
  ASSERT_EQ(2u, copy.GetItemCount());
  EXPECT_STREQ("A", copy.GetItem(0)->GetName().Get());
  CSISection *copiedSub = copy.GetSection("Sub");
  ASSERT_FALSE(copiedSub->IsNull());
  EXPECT_NE(sub, copiedSub);
  EXPECT_STREQ("2", copiedSub->GetRecord("B")->GetValue().Get());
  CSIRecord *c = copiedSub->GetSection("Inner")->GetRecord("C");
  ASSERT_FALSE(c->IsNull());
  EXPECT_FALSE(c->GetValue().IsSet());

  copiedSub->SetRecord("B", "changed");
  copy.SetRecord("New", "y");
  EXPECT_STREQ("2", sub->GetRecord("B")->GetValue().Get());
  EXPECT_EQ(2u, source.GetItemCount());

  CSISection byCopy(source);
  EXPECT_EQ(2u, byCopy.GetItemCount());
}

TEST(SISection, AssignFromNullDestroysChildren) {
  CSISection target("T");
  target.SetRecord("A", "1");
  CSISection empty;
  target = empty;
  EXPECT_TRUE(target.IsNull());
  EXPECT_FALSE(target.GetName().IsSet());
  EXPECT_EQ(0u, target.GetItemCount());
}

TEST(SIRecord, AssignAndSetValue) {
  CSIRecord record("A", "1");
  EXPECT_TRUE(record.SetValue("2"));
  EXPECT_STREQ("2", record.GetValue().Get());
  CSIRecord null;
  EXPECT_FALSE(null.SetValue("x"));
  EXPECT_FALSE(null.GetValue().IsSet());

  record.Assign(null);
  EXPECT_TRUE(record.IsNull());
  EXPECT_FALSE(record.GetName().IsSet());
  EXPECT_FALSE(record.GetValue().IsSet());

  CSIRecord source("B", "");
  record.Assign(source);
  EXPECT_FALSE(record.IsNull());
  EXPECT_STREQ("B", record.GetName().Get());
  EXPECT_TRUE(record.GetValue().IsSet());
}

TEST(SISection, SentinelsStayUnchanged) {
  // Callers are to test IsNull first; changing operations on the sentinels
  // are refused all the same.
  EXPECT_EQ(&SINullRecord, SINullSection.SetRecord("A", "1"));
  EXPECT_EQ(&SINullSection, SINullSection.AddSection("A"));
  SINullSection.SetName("A");
  EXPECT_FALSE(SINullRecord.SetValue("x"));
  CSISection source("S");
  source.SetRecord("A", "1");
  SINullSection.Assign(source);
  EXPECT_TRUE(SINullSection.IsNull());
  EXPECT_EQ(0u, SINullSection.GetItemCount());
  EXPECT_FALSE(SINullSection.GetName().IsSet());
}

#include "si/SISection.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/SITree.h"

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

namespace {

// A chain of depth sections named a, the last holding the record v=1.
void BuildChain(CSISection *root, uint32_t depth) {
  CSISection *section = root;
  for (uint32_t i = 0; i < depth; i++) section = section->AddSection("a");
  section->SetRecord("v", "1");
}

// Depth of the chain and whether it ends in the record v=1.
uint32_t ChainDepth(const CSISection &root, bool *endsInRecord) {
  uint32_t depth = 0;
  const CSISection *section = &root;
  while (section->GetItemCount() == 1 && section->GetItem(0)->GetType() == CSIBase::TypeSection) {
    section = static_cast<const CSISection *>(section->GetItem(0));
    depth++;
  }
  CSIRecord *v = section->GetRecord("v");
  *endsInRecord = section->GetItemCount() == 1 && !v->IsNull() && v->GetValue().Equals("1");
  return depth;
}

}  // namespace

// Assigning from a node inside the target, or from one that holds the
// target, copies the source as it was before anything is destroyed.
TEST(SISection, AssignFromInsideOrAboveTheTarget) {
  CSISection root("Root");
  root.SetRecord("Top", "t");
  CSISection *sub = root.AddSection("Sub");
  sub->SetRecord("A", "1");
  sub->AddSection("Inner")->SetRecord("B", "2");
  sub->AddSection("Gone");

  CSISection fromChild(root);
  fromChild.Assign(*fromChild.GetSection("Sub"));
  EXPECT_STREQ("Sub", fromChild.GetName().Get());
  EXPECT_EQ("A=1,Inner{B=2},Gone{}", DescribeTree(fromChild));

  CSISection fromGrandchild(root);
  fromGrandchild = *fromGrandchild.GetSection("Sub")->GetSection("Inner");
  EXPECT_STREQ("Inner", fromGrandchild.GetName().Get());
  EXPECT_EQ("B=2", DescribeTree(fromGrandchild));

  CSISection fromParent(root);
  CSISection *child = fromParent.GetSection("Sub");
  child->Assign(fromParent);
  EXPECT_STREQ("Root", child->GetName().Get());
  EXPECT_EQ("Top=t,Sub{A=1,Inner{B=2},Gone{}}", DescribeTree(*child));
  EXPECT_EQ("Top=t,Root{Top=t,Sub{A=1,Inner{B=2},Gone{}}}", DescribeTree(fromParent));

  // A null subsection as the source: the target ends null and empty.
  CSISection fromNull(root);
  CSISection *gone = fromNull.GetSection("Sub")->GetSection("Gone");
  gone->Clear();
  fromNull.Assign(*gone);
  EXPECT_TRUE(fromNull.IsNull());
  EXPECT_EQ(0u, fromNull.GetItemCount());
}

// A million levels, with the thread's usual stack: building, copying,
// assigning, clearing and destroying never recurse into the tree.
TEST(SISection, DeepTreeCopiesAndIsDestroyed) {
  const uint32_t depth = 1000000;
  bool endsInRecord = false;
  {
    CSISection root;
    BuildChain(&root, depth);
    CSISection copy(root);
    EXPECT_EQ(depth, ChainDepth(copy, &endsInRecord));
    EXPECT_TRUE(endsInRecord);
    CSISection assigned("Old");
    assigned.SetRecord("x", "y");
    assigned = copy;
    EXPECT_EQ(depth, ChainDepth(assigned, &endsInRecord));
    copy.Clear();
    EXPECT_TRUE(copy.IsNull());
    EXPECT_EQ(0u, copy.GetItemCount());
    // Replacing the tree by its own deep part.
    CSISection *middle = &root;
    for (uint32_t i = 0; i < depth / 2; i++) middle = middle->GetSection("a");
    root.Assign(*middle);
    EXPECT_EQ(depth - depth / 2, ChainDepth(root, &endsInRecord));
    EXPECT_TRUE(endsInRecord);
    EXPECT_TRUE(root.RemoveSection(root.GetSection("a")));
  }  // root and assigned are destroyed here
}

// A million children: copying and destroying stay linear.
TEST(SISection, WideTreeCopiesAndIsDestroyed) {
  const uint32_t width = 1000000;
  CSISection root;
  for (uint32_t i = 0; i < width; i++) {
    std::string name = std::to_string(i);
    if (i % 2)
      root.AppendRecord(name.c_str(), "v");
    else
      root.AppendSection(name.c_str())->SetRecord("in", name.c_str());
  }
  CSISection copy(root);
  std::string why;
  EXPECT_TRUE(SameTree(root, copy, &why)) << why;
  EXPECT_EQ(width, copy.GetItemCount());
  EXPECT_STREQ("999998", copy.GetSection("999998")->GetRecord("in")->GetValue().Get());
}

// Append adds a child even when one of that name exists, as SetRecord and
// AddSection do when the first child of that name is of the other kind.
TEST(SISection, AppendNeverLooks) {
  CSISection section;
  CSIRecord *first = section.AppendRecord("A", "1");
  CSIRecord *second = section.AppendRecord("A", "2");
  EXPECT_NE(first, second);
  section.AppendSection("A");
  EXPECT_EQ(3u, section.GetItemCount());
  EXPECT_EQ(first, section.GetRecord("A"));
  EXPECT_FALSE(section.IsNull());
  EXPECT_EQ(&SINullRecord, section.AppendRecord("", "x"));
  EXPECT_EQ(&SINullSection, section.AppendSection(nullptr));
  EXPECT_EQ(&SINullRecord, SINullSection.AppendRecord("A", "1"));
  EXPECT_EQ(&SINullSection, SINullSection.AppendSection("A"));
  EXPECT_EQ(3u, section.GetItemCount());
  EXPECT_EQ(0u, SINullSection.GetItemCount());
}

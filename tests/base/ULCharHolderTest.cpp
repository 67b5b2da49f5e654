#include "base/ULCharHolder.h"

#include <gtest/gtest.h>

TEST(ULCharHolder, UnsetDiffersFromEmpty) {
  ULCharHolder unset;
  ULCharHolder fromNull(static_cast<const char *>(nullptr));
  ULCharHolder empty("");
  EXPECT_FALSE(unset.IsSet());
  EXPECT_EQ(nullptr, unset.Get());
  EXPECT_FALSE(fromNull.IsSet());
  ASSERT_TRUE(empty.IsSet());
  EXPECT_STREQ("", empty.Get());
}

TEST(ULCharHolder, EqualsTable) {
  struct Case {
    const char *held;
    const char *other;
    bool equal;
  } cases[] = {
      {nullptr, nullptr, true}, {nullptr, "", false}, {"", "", true},
      {"", nullptr, false},     {"CPU", "CPU", true}, {"CPU", "cpu", false},
      {"CPU", "CP", false},     {"CPU", "CPU1", false},
      {"\xC0\xE1", "\xC0\xE1", true},
  };
  for (const Case &c : cases) {
    ULCharHolder holder(c.held);
    EXPECT_EQ(c.equal, holder.Equals(c.other))
        << (c.held ? c.held : "(null)") << " vs " << (c.other ? c.other : "(null)");
  }
}

TEST(ULCharHolder, CopiesOwnTheirText) {
  ULCharHolder source("abc");
  ULCharHolder copy(source);
  EXPECT_NE(source.Get(), copy.Get());
  copy = "xyz";
  EXPECT_STREQ("abc", source.Get());

  ULCharHolder empty("");
  ULCharHolder emptyCopy(empty);
  EXPECT_TRUE(emptyCopy.IsSet());
  EXPECT_NE(empty.Get(), emptyCopy.Get());

  ULCharHolder unset;
  ULCharHolder unsetCopy(unset);
  EXPECT_FALSE(unsetCopy.IsSet());
}

TEST(ULCharHolder, AssignmentReleasesAndUnsets) {
  ULCharHolder holder("abc");
  holder = ULCharHolder();
  EXPECT_FALSE(holder.IsSet());
  holder = "def";
  holder = static_cast<const char *>(nullptr);
  EXPECT_FALSE(holder.IsSet());
}

TEST(ULCharHolder, AssigningItsOwnTextKeepsIt) {
  ULCharHolder holder("abcdef");
  holder = holder;
  EXPECT_STREQ("abcdef", holder.Get());
  holder = holder.Get();
  EXPECT_STREQ("abcdef", holder.Get());
  holder = holder.Get() + 3;  // a tail of its own block
  EXPECT_STREQ("def", holder.Get());
}

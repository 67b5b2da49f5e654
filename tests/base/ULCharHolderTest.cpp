#include "base/ULCharHolder.h"

#include <gtest/gtest.h>

#include <string>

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
      {nullptr, nullptr, true}, {nullptr, "", false},   {"", "", true},
      {"", nullptr, false},     {"CPU", "CPU", true},   {"CPU", "cpu", false},
      {"CPU", "CP", false},     {"CPU", "CPU1", false}, {"\xC0\xE1", "\xC0\xE1", true},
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

// Short texts live inside the holder and long ones on the heap; every
// operation must give the same text either side of the boundary.
TEST(ULCharHolder, TextsEitherSideOfTheInlineSize) {
  for (size_t length : {0u, 1u, 14u, 15u, 16u, 17u, 31u, 100u}) {
    std::string text;
    for (size_t i = 0; i < length; i++) text += static_cast<char>('a' + i % 26);
    SCOPED_TRACE(length);

    ULCharHolder holder(text.c_str());
    EXPECT_EQ(text, holder.Get());
    ULCharHolder copy(holder);
    EXPECT_NE(holder.Get(), copy.Get());
    EXPECT_EQ(text, copy.Get());
    ULCharHolder assigned("x");
    assigned = holder;
    EXPECT_EQ(text, assigned.Get());
    // A copy made through a return by value keeps its own text.
    ULCharHolder returned = [&] { return ULCharHolder(text.c_str()); }();
    EXPECT_EQ(text, returned.Get());
    // A tail of its own text, short or long.
    if (length > 2) {
      holder = holder.Get() + 2;
      EXPECT_EQ(text.substr(2), holder.Get());
    }
    // From short to long and back.
    std::string longer = text + std::string(40, 'z');
    assigned = longer.c_str();
    EXPECT_EQ(longer, assigned.Get());
    assigned = text.c_str();
    EXPECT_EQ(text, assigned.Get());
    EXPECT_TRUE(assigned.Equals(text.c_str()));
  }
}

TEST(ULCharHolder, AssignTakesTheGivenLength) {
  for (size_t length : {0u, 1u, 15u, 16u, 17u, 100u}) {
    std::string text(length, 'q');
    text += "tail";
    SCOPED_TRACE(length);
    ULCharHolder holder("old");
    holder.Assign(text.data(), length);
    EXPECT_EQ(std::string(length, 'q'), holder.Get());
    // A head of its own text, short or long.
    holder.Assign(holder.Get(), length / 2);
    EXPECT_EQ(std::string(length / 2, 'q'), holder.Get());
    holder.Assign(nullptr, 3);
    EXPECT_FALSE(holder.IsSet());
  }
}

/*
 * Converts text between UTF-8 and Windows-1251 through a table of pairs run in both directions,
 * then checks that input with no Windows-1251 form is refused and that the refusal reports the
 * character and its code point.
 */
#include "app/core/TextCodec.h"

#include <gtest/gtest.h>

TEST(TextCodec, Windows1251BothWays) {
  struct Case {
    const char *utf8;
    const char *windows1251;
  } cases[] = {
      {"", ""},
      {"ASCII ;=()", "ASCII ;=()"},
      {"Велмора", "\xC2\xE5\xEB\xEC\xEE\xF0\xE0"},
      {"ЁёЂђ№€", "\xA8\xB8\x80\x90\xB9\x88"},
      {"\xC2\xA0\xC2\xAB\xC2\xBB", "\xA0\xAB\xBB"},  // no-break space, guillemets
      {"\r\n\t", "\r\n\t"},
  };
  for (const Case &c : cases) {
    std::string out, refused;
    uint32_t code = 0;
    ASSERT_TRUE(Utf8ToFileText(c.utf8, &out, &refused, &code)) << c.utf8;
    EXPECT_EQ(c.windows1251, out) << c.utf8;
    EXPECT_EQ(c.utf8, FileTextToUtf8(c.windows1251)) << c.utf8;
  }
  // The one unassigned byte does not stop the rest.
  EXPECT_EQ("a\xEF\xBF\xBD" "b", FileTextToUtf8("a\x98" "b"));
}

TEST(TextCodec, RefusalNamesTheCharacter) {
  std::string out, refused;
  uint32_t code = 0;
  EXPECT_FALSE(Utf8ToFileText("ab\xC3\xA9", &out, &refused, &code));  // é is not in 1251
  EXPECT_EQ("\xC3\xA9", refused);
  EXPECT_EQ(0xE9u, code);
  // E2 9C opens a three-byte sequence whose last byte is absent, so there is no code point to
  // report and U+FFFD stands in for it.
  EXPECT_FALSE(Utf8ToFileText("ab\xE2\x9C", &out, &refused, &code));  // cut UTF-8
  EXPECT_EQ(0xFFFDu, code);
}

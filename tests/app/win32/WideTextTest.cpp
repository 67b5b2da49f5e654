#include "app/win32/WideText.h"

#include <gtest/gtest.h>

// Under the tests' Bulgarian locale the ANSI code page is Windows-1251.
TEST(WinTextCodec, WideTextBothWays) {
  for (const char *utf8 : {"", "ASCII", "Велмора", "„✓“ ‰ 😀"}) {
    std::wstring wide = Utf8ToWide(utf8);
    EXPECT_EQ(utf8, WideToUtf8(wide)) << utf8;
  }
  EXPECT_EQ(std::wstring(L"\x0412\x0435"), Utf8ToWide("Ве"));
}

TEST(WinTextCodec, AnsiOnlyWhereExact) {
  std::string ansi;
  ASSERT_TRUE(WideToAnsi(Utf8ToWide("C:\\Велмора\\pc.si"), &ansi));
  EXPECT_EQ("C:\\\xC2\xE5\xEB\xEC\xEE\xF0\xE0\\pc.si", ansi);
  // No best fit: é would become e, ✓ a question mark.
  EXPECT_FALSE(WideToAnsi(Utf8ToWide("caf\xC3\xA9"), &ansi));
  EXPECT_FALSE(WideToAnsi(Utf8ToWide("✓"), &ansi));
}

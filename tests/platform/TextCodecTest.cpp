#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <iconv.h>

#include <clocale>

#include "tests/support/ScopedTerminalCodeset.h"
#endif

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
  EXPECT_EQ(
      "a\xEF\xBF\xBD"
      "b",
      FileTextToUtf8("a\x98"
                     "b"));
}

TEST(TextCodec, RefusalNamesTheCharacter) {
  std::string out, refused;
  uint32_t code = 0;
  EXPECT_FALSE(Utf8ToFileText("ab\xC3\xA9", &out, &refused, &code));  // é is not in 1251
  EXPECT_EQ("\xC3\xA9", refused);
  EXPECT_EQ(0xE9u, code);
  EXPECT_FALSE(Utf8ToFileText("ab\xE2\x9C", &out, &refused, &code));  // cut UTF-8
  EXPECT_EQ(0xFFFDu, code);
}

// Every byte but the unassigned one reads as a character that writes back as
// that byte: the table is one to one.
TEST(TextCodec, EveryAssignedByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; b++) {
    if (b == 0x98) continue;
    std::string byte(1, static_cast<char>(b)), back, refused;
    uint32_t code = 0;
    std::string utf8 = FileTextToUtf8(byte);
    EXPECT_NE("\xEF\xBF\xBD", utf8) << "byte " << b;
    ASSERT_TRUE(Utf8ToFileText(utf8, &back, &refused, &code)) << "byte " << b;
    EXPECT_EQ(byte, back) << "byte " << b;
    all += byte;
  }
  ASSERT_EQ(255u, all.size());
  std::string back, refused;
  uint32_t code = 0;
  ASSERT_TRUE(Utf8ToFileText(FileTextToUtf8(all), &back, &refused, &code));
  EXPECT_EQ(all, back);
}

#ifndef _WIN32
namespace {

std::string Utf8Of(uint32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// glibc's conversion of in, or false where it refuses it.
bool Iconv(iconv_t cd, const std::string &in, std::string *out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[16];
  char *inPtr = const_cast<char *>(in.data()), *outPtr = buffer;
  size_t inLeft = in.size(), outLeft = sizeof buffer;
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return false;
  out->assign(buffer, outPtr - buffer);
  return true;
}

class TextCodecIconv : public ::testing::Test {
 protected:
  void SetUp() override {
    toUtf8_ = iconv_open("UTF-8", "WINDOWS-1251");
    fromUtf8_ = iconv_open("WINDOWS-1251", "UTF-8");
    if (toUtf8_ == kNone || fromUtf8_ == kNone)
      GTEST_SKIP() << "glibc's iconv has no Windows-1251 here (gconv module CP1251 missing)";
  }
  void TearDown() override {
    if (toUtf8_ != kNone) iconv_close(toUtf8_);
    if (fromUtf8_ != kNone) iconv_close(fromUtf8_);
  }
  const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t toUtf8_ = kNone, fromUtf8_ = kNone;
};

}  // namespace

TEST_F(TextCodecIconv, TableReadsEveryByteAsIconvDoes) {
  for (int b = 0x80; b < 0x100; b++) {
    std::string byte(1, static_cast<char>(b)), expected;
    if (Iconv(toUtf8_, byte, &expected)) {
      EXPECT_EQ(expected, FileTextToUtf8(byte)) << std::hex << "byte 0x" << b;
    } else {
      EXPECT_EQ(0x98, b) << "iconv refuses byte 0x" << std::hex << b;
      EXPECT_EQ("\xEF\xBF\xBD", FileTextToUtf8(byte));
    }
  }
}

// Both ways, over every code point: we write what iconv writes and refuse
// what it refuses.
TEST_F(TextCodecIconv, TableWritesEveryCharacterAsIconvDoes) {
  int written = 0;
  for (uint32_t code = 0; code <= 0x10FFFF; code++) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    std::string utf8 = Utf8Of(code), expected, out, refused;
    uint32_t refusedCode = 0;
    // glibc drops the tag characters (U+E0000-U+E007F) without a trace;
    // here they are refused like any other the code page lacks.
    bool iconvWrites = Iconv(fromUtf8_, utf8, &expected) && !expected.empty();
    ASSERT_EQ(iconvWrites, Utf8ToFileText(utf8, &out, &refused, &refusedCode))
        << std::hex << "U+" << code;
    if (iconvWrites) {
      written++;
      ASSERT_EQ(expected, out) << std::hex << "U+" << code;
    } else {
      ASSERT_EQ(utf8, refused) << std::hex << "U+" << code;
      ASSERT_EQ(code, refusedCode);
    }
  }
  EXPECT_EQ(255, written);
}

TEST(TextCodec, RefusedCharacterIsTheFirstThatDoesNotFit) {
  struct Case {
    const char *utf8;
    const char *refused;
    uint32_t code;
  } cases[] = {
      {"Ве\xC2\x98", "\xC2\x98", 0x98},   // the C1 control of the unassigned byte
      {"Ве\xD0\x80", "\xD0\x80", 0x400},  // Ѐ, beside Ё
      {"Ве\xD1\xA0", "\xD1\xA0", 0x460},
      {"Ве\xEF\xBF\xBD", "\xEF\xBF\xBD", 0xFFFD},
      {"Ве\xF0\x9F\x98\x80—", "\xF0\x9F\x98\x80", 0x1F600},
      {"— \xE2\x9C\x93 \xC3\xA9", "\xE2\x9C\x93", 0x2713},
  };
  for (const Case &c : cases) {
    std::string out, refused;
    uint32_t code = 0;
    EXPECT_FALSE(Utf8ToFileText(c.utf8, &out, &refused, &code)) << c.utf8;
    EXPECT_EQ(c.refused, refused) << c.utf8;
    EXPECT_EQ(c.code, code) << c.utf8;
  }
}

// What is not UTF-8 (overlong forms, surrogates, beyond U+10FFFF, cut or
// stray bytes) is refused as U+FFFD, never written as some character; and a
// UTF-8 terminal's text is refused alike.
TEST(TextCodec, RefusesWhatIsNotUtf8) {
  ASSERT_NE(nullptr, std::setlocale(LC_ALL, "C"));  // a terminal taken as UTF-8
  const char *invalid[] = {
      "\xC0\x80",
      "\xC1\xBF",
      "\xE0\x80\x80",
      "\xE0\x9F\xBF",
      "\xF0\x8F\xBF\xBF",  // overlong
      "\xED\xA0\x80",
      "\xED\xBF\xBF",  // surrogates
      "\xF4\x90\x80\x80",
      "\xF7\xBF\xBF\xBF",  // > U+10FFFF
      "\x80",
      "\xBF",
      "\xD0",
      "\xE2\x80",
      "\xFE",
      "\xFF",
      "\xF8\x88\x80\x80\x80",
  };
  for (const char *bytes : invalid) {
    std::string text = std::string("Ве") + bytes + "a", out, refused, utf8;
    uint32_t code = 0;
    EXPECT_FALSE(Utf8ToFileText(text, &out, &refused, &code)) << text;
    EXPECT_EQ(0xFFFDu, code) << text;
    EXPECT_EQ("\xEF\xBF\xBD", refused) << text;
    EXPECT_FALSE(LocaleToUtf8(text, &utf8)) << text;
  }
  // The edges that are UTF-8.
  for (const char *bytes : {"\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80",
                            "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF"}) {
    std::string utf8;
    EXPECT_TRUE(LocaleToUtf8(bytes, &utf8)) << bytes;
    EXPECT_EQ(bytes, utf8);
  }
  EXPECT_EQ("", MissingTerminalConversion());
}

// At the size of the largest description: all of it converts, and a
// character at its very end is still found.
TEST(TextCodec, LargeTextConvertsWhole) {
  std::string utf8;
  for (int i = 0; i < (3 << 20); i++) utf8 += "Ж—";  // the table's two paths
  std::string out, refused;
  uint32_t code = 0;
  ASSERT_TRUE(Utf8ToFileText(utf8, &out, &refused, &code));
  ASSERT_EQ(6u << 20, out.size());
  EXPECT_EQ("\xC6\x97", out.substr(out.size() - 2));
  EXPECT_EQ(utf8, FileTextToUtf8(out));
  EXPECT_FALSE(Utf8ToFileText(utf8 + "\xC3\xA9", &out, &refused, &code));
  EXPECT_EQ(0xE9u, code);
}

// A terminal in a codeset the system has no conversion for, as where
// glibc's gconv modules are missing (a minimal container): only ASCII is
// read, messages go out in ASCII with stand-ins, and the file's code page,
// converted by the program itself, is unaffected.
TEST(TextCodec, TerminalWithoutConversion) {
  ScopedTerminalCodeset koi8("KOI8-R", false);
  EXPECT_EQ("KOI8-R", MissingTerminalConversion());
  std::string utf8;
  ASSERT_TRUE(LocaleToUtf8("web-07 (2)", &utf8));
  EXPECT_EQ("web-07 (2)", utf8);
  EXPECT_FALSE(LocaleToUtf8("\xF7\xC5", &utf8));  // "Ве" in KOI8-R, unreadable here
  EXPECT_EQ("???? \"x\" - No.3... ?", Utf8ToLocale("Файл „x“ — №3… \xFF"));
  std::string out, refused;
  uint32_t code = 0;
  ASSERT_TRUE(Utf8ToFileText("Ве", &out, &refused, &code));
  EXPECT_EQ("\xC2\xE5", out);
  EXPECT_EQ("Ве", FileTextToUtf8(out));
}

// The same codeset where the system converts it: through iconv.
TEST(TextCodec, TerminalWithConversion) {
  iconv_t cd = iconv_open("UTF-8", "KOI8-R");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no KOI8-R conversion here";
  iconv_close(cd);
  ScopedTerminalCodeset koi8("KOI8-R", true);
  EXPECT_EQ("", MissingTerminalConversion());
  std::string utf8;
  ASSERT_TRUE(LocaleToUtf8("\xF7\xC5", &utf8));
  EXPECT_EQ("Ве", utf8);
  // What KOI8-R lacks is transliterated; the rest converts.
  EXPECT_EQ("\xF7\xC5 \"x\"", Utf8ToLocale("Ве „x“"));
}
#endif

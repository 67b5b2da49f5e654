// The program's own tables of the Cyrillic codesets: the alphabets in each,
// byte for byte as written out here, both ways; and each table against
// glibc's iconv where the system has its conversion.
#include "platform/Codesets.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

// The Russian alphabet (the Bulgarian one and Ё, Ы, Э), capitals then small.
const char kAlphabet[] =
    "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
    "абвгдеёжзийклмнопрстуфхцчшщъыьэюя";

struct AlphabetCase {
  const char *name;
  const char *bytes;  // kAlphabet in the codeset
};

const AlphabetCase kAlphabets[] = {
    {"CP1251",
     "\xC0\xC1\xC2\xC3\xC4\xC5\xA8\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
     "\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF"
     "\xE0\xE1\xE2\xE3\xE4\xE5\xB8\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
     "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF"},
    {"KOI8-R",
     "\xE1\xE2\xF7\xE7\xE4\xE5\xB3\xF6\xFA\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0"
     "\xF2\xF3\xF4\xF5\xE6\xE8\xE3\xFE\xFB\xFD\xFF\xF9\xF8\xFC\xE0\xF1"
     "\xC1\xC2\xD7\xC7\xC4\xC5\xA3\xD6\xDA\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0"
     "\xD2\xD3\xD4\xD5\xC6\xC8\xC3\xDE\xDB\xDD\xDF\xD9\xD8\xDC\xC0\xD1"},
    {"ISO-8859-5",
     "\xB0\xB1\xB2\xB3\xB4\xB5\xA1\xB6\xB7\xB8\xB9\xBA\xBB\xBC\xBD\xBE\xBF"
     "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
     "\xD0\xD1\xD2\xD3\xD4\xD5\xF1\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF"
     "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"},
    {"CP866",
     "\x80\x81\x82\x83\x84\x85\xF0\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"
     "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F"
     "\xA0\xA1\xA2\xA3\xA4\xA5\xF1\xA6\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF"
     "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"},
};

}  // namespace

TEST(Codesets, AlphabetBothWays) {
  for (const AlphabetCase &c : kAlphabets) {
    SCOPED_TRACE(c.name);
    const CCodeset *codeset = FindCodeset(c.name);
    ASSERT_NE(nullptr, codeset);
    EXPECT_EQ(c.bytes, Utf8ToCodeset(*codeset, kAlphabet));
    std::string utf8;
    ASSERT_TRUE(CodesetToUtf8(*codeset, c.bytes, &utf8));
    EXPECT_EQ(kAlphabet, utf8);
    // ASCII is ASCII in each.
    EXPECT_EQ("web-07 (2)", Utf8ToCodeset(*codeset, "web-07 (2)"));
  }
}

// A character a codeset lacks becomes its stand-in, as does a byte that is
// not UTF-8 and an overlong form; an unassigned byte is no text.
TEST(Codesets, WhatACodesetLacks) {
  const CCodeset &koi8 = *FindCodeset("koi8-r");
  EXPECT_EQ("\xF7\xC5 \"x\" - No.3... ? ?", Utf8ToCodeset(koi8, "Ве „x“ — №3… \xFF \xC0\x80"));
  EXPECT_EQ("\xC2 \xB9", Utf8ToCodeset(*FindCodeset("CP1251"), "В №"));
  std::string utf8 = "kept";
  EXPECT_FALSE(CodesetToUtf8(Windows1251Codeset(), "\xC2\x98", &utf8));  // 0x98 is unassigned
  EXPECT_EQ("kept", utf8);
  EXPECT_EQ(0xFFFDu, CodesetCharacter(Windows1251Codeset(), 0x98));
  unsigned char byte = 0;
  EXPECT_FALSE(CodesetByte(koi8, 0x0406, &byte));  // І, which KOI8-R lacks
  EXPECT_FALSE(CodesetByte(koi8, 0x1F600, &byte));
}

TEST(Codesets, NamesALocaleGives) {
  EXPECT_EQ(&Windows1251Codeset(), FindCodeset("CP1251"));
  EXPECT_EQ(&Windows1251Codeset(), FindCodeset("windows-1251"));
  EXPECT_EQ(FindCodeset("ISO-8859-5"), FindCodeset("iso8859-5"));
  EXPECT_EQ(FindCodeset("CP866"), FindCodeset("IBM866"));
  EXPECT_STREQ("KOI8-R", FindCodeset("KOI8-R")->Name);
  for (const char *other : {"UTF-8", "KOI8-U", "CP1252", "ISO-8859-1", "", "CP12510"})
    EXPECT_EQ(nullptr, FindCodeset(other)) << other;
  EXPECT_EQ(nullptr, FindCodeset(nullptr));
}

// Every byte of each table reads as iconv reads it, and every character it
// holds goes back to its byte.
TEST(Codesets, EveryByteAsIconvReadsIt) {
  for (const AlphabetCase &c : kAlphabets) {
    SCOPED_TRACE(c.name);
    const CCodeset &codeset = *FindCodeset(c.name);
    iconv_t cd = iconv_open("UTF-8", c.name);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      std::printf("no iconv conversion from %s here: not compared\n", c.name);
      continue;
    }
    for (int b = 0x80; b < 0x100; b++) {
      char in = static_cast<char>(b), out[8];
      char *inPtr = &in, *outPtr = out;
      size_t inLeft = 1, outLeft = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      bool converts = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
      std::string expected(out, outPtr - out), utf8;
      EXPECT_EQ(converts, CodesetToUtf8(codeset, std::string(1, in), &utf8)) << std::hex << b;
      if (!converts) continue;
      EXPECT_EQ(expected, utf8) << std::hex << "byte 0x" << b;
      EXPECT_EQ(std::string(1, in), Utf8ToCodeset(codeset, utf8)) << std::hex << "byte 0x" << b;
    }
    iconv_close(cd);
  }
}

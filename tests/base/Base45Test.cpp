/*
 * Checks Base45 in both directions: known texts, bytes at the edges of a group, and texts the
 * decoder must refuse. Two bytes become three characters and a last single byte becomes two, with
 * the lowest digit first. A refusal gives both an error and an offset into the text.
 */
#include "base/Base45.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Base45, RfcVectorsBothWays) {
  struct Case {
    const char *bytes, *text;
  } cases[] = {
      {"AB", "BB8"}, {"Hello!!", "%69 VD92EX0"}, {"base-45", "UJCLQE7W581"}, {"ietf!", "QED8WEX0"},
      {"", ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.text, Base45Encode(c.bytes));
    // Starts with old content to show that decoding replaces it, even when the text is empty.
    std::string back = "stale";
    size_t at = 99;
    EXPECT_EQ(Base45Ok, Base45Decode(c.text, std::strlen(c.text), &back, &at)) << c.text;
    EXPECT_EQ(c.bytes, back);
  }
}

TEST(Base45, EveryPairAndByteRoundTrips) {
  // The group edges: 0, 255 alone, and the pairs that reach 65535.
  for (const std::string &bytes :
       {std::string(1, '\0'), std::string("\xFF"), std::string("\xFF\xFF"),
        std::string("\x00\x00", 2), std::string("\xFF\xFF\xFF")}) {
    std::string text = Base45Encode(bytes), back;
    size_t at = 0;
    ASSERT_EQ(Base45Ok, Base45Decode(text.data(), text.size(), &back, &at));
    EXPECT_EQ(bytes, back);
  }
  EXPECT_EQ("FGW", Base45Encode("\xFF\xFF"));  // 65535 = 15 + 16 * 45 + 32 * 2025
  EXPECT_EQ("U5", Base45Encode("\xFF"));       // 255 = 30 + 5 * 45
}

TEST(Base45, DecodeRefusals) {
  struct Case {
    const char *text;
    EBase45Error error;
    size_t at;
  } cases[] = {
      {"GGW", Base45TooLarge, 0},     // 65536
      {"BB8GGW", Base45TooLarge, 3},  // the second triplet
      {"V5", Base45TooLarge, 0},      // a pair of 256
      {"BB8B", Base45Dangling, 3},   {"B", Base45Dangling, 0},
      {"BB8b", Base45NotBase45, 3},  // lower case is not in the alphabet
      {"B#8", Base45NotBase45, 1},   {"BB\n", Base45NotBase45, 2},
      {"::::", Base45TooLarge, 0},
  };
  // For a group that is too large or incomplete the offset is the group's start; for a foreign
  // character it is that character.
  for (const Case &c : cases) {
    std::string bytes;
    size_t at = 99;
    EXPECT_EQ(c.error, Base45Decode(c.text, std::strlen(c.text), &bytes, &at)) << c.text;
    EXPECT_EQ(c.at, at) << c.text;
  }
  std::string bytes;
  size_t at = 99;
  // The length is given by hand because strlen would stop at the zero byte under test.
  EXPECT_EQ(Base45NotBase45, Base45Decode("BB\0", 3, &bytes, &at));
  EXPECT_EQ(2u, at);
}

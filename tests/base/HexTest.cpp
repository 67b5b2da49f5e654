/*
 * Checks hexadecimal text in both directions. Encoding writes capitals and decoding takes either
 * case. The pointer form of encoding returns a holder that can be unset, the string form a plain
 * string.
 */
#include "base/Hex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Hex, EncodeTable) {
  struct Case {
    std::string bytes;
    const char *hex;
  } cases[] = {
      {"abc", "616263"},
      {"\xFF", "FF"},
      {std::string("\x00\x0F\x10\xA5\x5A\xFE", 6), "000F10A55AFE"},
      {std::string(1, '\0'), "00"},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(c.hex, HexEncode(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())).Get());
    EXPECT_EQ(c.hex, HexEncode(c.bytes));
    std::string back;
    ASSERT_TRUE(HexDecode(c.hex, std::strlen(c.hex), &back));
    EXPECT_EQ(c.bytes, back);
  }
  // No bytes: an unset holder, where the string is merely empty.
  EXPECT_FALSE(HexEncode("abc", 0).IsSet());
  EXPECT_FALSE(HexEncode(nullptr, 3).IsSet());
  EXPECT_EQ("", HexEncode(std::string()));
}

TEST(Hex, DecodeRefusesWhatIsNotHex) {
  std::string bytes;
  EXPECT_TRUE(HexDecode("a5Fe", 4, &bytes));
  EXPECT_EQ("\xA5\xFE", bytes);
  // ABC fails for its odd length; the others have an even length and fail for a character.
  for (const char *bad : {"ABC", "0G", "-1", " 1", "1\n"})
    EXPECT_FALSE(HexDecode(bad, std::strlen(bad), &bytes)) << bad;
}

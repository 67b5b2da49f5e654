/*
 * Checks the text form of a file: a prefix, then base45 of a method byte, a CRC-32 and the data,
 * either stored or deflated. Encoding is compared with texts written out by hand, and decoding is
 * fed round trips, foreign deflate streams, single-character changes, cuts and malformed input.
 * The helpers build texts that the encoder itself would not produce and run the decoder under a
 * size limit. A refusal must have the Corrupt code, an exact reason and an empty output.
 */
#include "app/core/TextForm.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "app/core/Messages.h"
#include "base/Base45.h"

namespace {

// A text form made by hand: prefix, base45 of method, CRC-32 and data.
std::string Handmade(int method, const std::string &crcOf, const std::string &data) {
  // The CRC is taken over crcOf and not over data, so a deflated body can carry the checksum of
  // the unpacked file, and a test can pair data with the CRC of something else.
  uint32_t crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef *>(crcOf.data()), static_cast<uInt>(crcOf.size())));
  std::string body(1, static_cast<char>(method));
  // The shifts 24, 16, 8, 0 put the high byte first, and the cast keeps only the low eight bits of
  // each shifted value.
  for (int shift = 24; shift >= 0; shift -= 8) body += static_cast<char>(crc >> shift);
  return kTextFormPrefix + Base45Encode(body + data);
}

std::string Deflated(const std::string &bytes) {
  // compressBound gives the worst-case length. compress2 then overwrites size with the length
  // really used, so the buffer must be cut back to it or zero bytes would trail the stream.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string packed(size, '\0');
  EXPECT_EQ(Z_OK, compress2(reinterpret_cast<Bytef *>(&packed[0]), &size,
                            reinterpret_cast<const Bytef *>(bytes.data()),
                            static_cast<uLong>(bytes.size()), 9));
  packed.resize(size);
  return packed;
}

// The output starts as "stale" so that a decoder which leaves it untouched on a refusal is
// noticed: EveryCutIsRefused expects an empty string back.
std::string Decoded(const std::string &text, CStatus *status, uint32_t limit = 1u << 20) {
  std::string file = "stale";
  *status = DecodeTextForm(text, &file, limit);
  return file;
}

// Expects a refusal with the Corrupt code for whatever text it is given, so it suits bad input
// only. The default limit is 1 MiB.
std::string ReasonOf(const std::string &text, uint32_t limit = 1u << 20) {
  CStatus status;
  Decoded(text, &status, limit);
  EXPECT_EQ(CStatus::Corrupt, status.Code()) << text;
  return status.Reason();
}

std::string EveryByte() {
  std::string bytes;
  for (int i = 0; i < 256; i++) bytes += static_cast<char>(i);
  return bytes;
}

}  // namespace

// For "A" the bytes are 00 D3 D9 9E 8B 41. Base45 takes them in pairs, lowest digit first: 00D3 is
// 211 = 31 + 4*45, giving "V40"; D99E gives "0NR" and 8B41 gives "9RH". An empty file still has
// five header bytes, all zero, hence eight zeros: two groups of three and a last one of two.
TEST(TextForm, StoredBytesExactly) {
  // Written out by hand: base45 of 00, the CRC-32 high byte first, the data.
  struct Case {
    std::string file;
    const char *text;
  } cases[] = {
      {"", "VELMORA-SI1:00000000"},
      {"A", "VELMORA-SI1:V400NR9RH"},
      {"( MachineName=a )", "VELMORA-SI1:910FUDZWTY341EC:8D1/D++9F$D8Y7/24"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.text, EncodeTextForm(c.file));
    CStatus status;
    EXPECT_EQ(c.file, Decoded(c.text, &status));
    EXPECT_TRUE(status.IsOk()) << status.Reason();
  }
}

TEST(TextForm, DeflatedWhereShorter) {
  // zlib's 78 DA 73 74 A4 3D 00 00 02 E9 19 65 for a hundred "A".
  CStatus status;
  EXPECT_EQ(std::string(100, 'A'), Decoded("VELMORA-SI1:09098J *HXRRPXE1W72003LTB2", &status));
  EXPECT_TRUE(status.IsOk()) << status.Reason();
  std::string text = EncodeTextForm(std::string(100, 'A'));
  // The first pair is the method 01 and the CRC's high byte 95: 0195 hex is 405 = 0 + 9*45, so the
  // digits start "09". A stored file's first pair is at most 255, whose second digit cannot pass
  // 5.
  EXPECT_EQ(kTextFormPrefix + std::string("09"), text.substr(0, 14));  // method 1
  // Random-looking bytes that deflate cannot shorten stay as they are.
  std::string every = EveryByte();
  EXPECT_EQ(Handmade(0, every, every), EncodeTextForm(every));
}

TEST(TextForm, RoundTripsFiles) {
  std::string large;
  uint32_t x = 2463534242u;
  // Odd positions take a noise byte and even ones the next character of a 30-character line, so
  // the data is neither uniform nor wholly random. At 3 MiB it is over the helper's default limit,
  // which is why the calls below pass 4 MiB.
  for (int i = 0; i < 3 << 20; i++) {  // 3 MiB, half noise, half lines
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    large += i % 2 ? static_cast<char>(x) : "( HDD SerialNumber=C4F19A2 )\r\n"[i / 2 % 30];
  }
  const std::string files[] = {
      "",
      "( MachineName=a )\r\n( MachineDescr= )\r\n( Hardware=0011223344556677 )\r\n",
      "( MachineName=\xD1\xFA\xF0\xE2\xFA\xF0 1 )\r\n",  // "Сървър 1" in Windows-1251
      EveryByte(),
      std::string(1, '\0'),
      large,
  };
  for (const std::string &file : files) {
    std::string text = EncodeTextForm(file);
    // The prefix is covered too: the whole text has to stay within the base45 alphabet, which is
    // also the character set of a QR code's alphanumeric mode.
    EXPECT_EQ(std::string::npos, text.find_first_not_of(std::string(kBase45Alphabet)));
    CStatus status;
    EXPECT_TRUE(Decoded(text, &status, 4u << 20) == file) << file.size();
    EXPECT_TRUE(status.IsOk()) << status.Reason();
    // As a copy picks it up, and as the portal's address carries it.
    EXPECT_TRUE(Decoded(" \t\r\n" + text + "\r\n", &status, 4u << 20) == file);
    EXPECT_TRUE(status.IsOk()) << status.Reason();
    // The base address has a query and an escape of its own, which must not be taken for part of
    // the text. Spaces are base45 digits, so they have to be escaped on the way in and restored on
    // the way out.
    std::string address = TextFormAddress("https://velmora.invalid/activate?x=%41", text);
    EXPECT_EQ(std::string::npos, address.find(' '));
    EXPECT_TRUE(Decoded(address, &status, 4u << 20) == file) << file.size();
    EXPECT_TRUE(status.IsOk()) << status.Reason();
  }
}

// What another zlib (another version, zlib-ng) or another level writes is
// read as well as the program's own: the CRC-32 vouches for the bytes.
TEST(TextForm, OtherDeflatesOfTheSameBytesAreTaken) {
  const std::string file =
      "( MachineName=web-01 )\r\n( MachineDescr=" + std::string(200, 'x') + " )\r\n";
  for (int level : {1, 6, 9}) {
    uLongf size = compressBound(static_cast<uLong>(file.size()));
    std::string packed(size, '\0');
    ASSERT_EQ(Z_OK, compress2(reinterpret_cast<Bytef *>(&packed[0]), &size,
                              reinterpret_cast<const Bytef *>(file.data()),
                              static_cast<uLong>(file.size()), level));
    packed.resize(size);
    CStatus status;
    EXPECT_EQ(file, Decoded(Handmade(1, file, packed), &status)) << level;
    EXPECT_TRUE(status.IsOk()) << level << ": " << status.Reason();
  }
  // Stored, where deflate would have been shorter.
  CStatus status;
  EXPECT_EQ(file, Decoded(Handmade(0, file, file), &status));
  EXPECT_TRUE(status.IsOk()) << status.Reason();
}

// A change gives either a refusal or the very same file (deflate can say
// the same bytes in more than one way), never another file.
TEST(TextForm, EverySingleChangeIsRefused) {
  // The four extra characters lie outside base45, so both a wrong digit and a foreign character
  // are tried at every position.
  std::string alphabet = std::string(kBase45Alphabet) + "a#\x01\xFF";
  for (const std::string &file : {std::string("( MachineName=a )"), std::string(40, 'A')}) {
    const std::string text = EncodeTextForm(file);
    for (size_t i = 0; i < text.size(); i++) {
      for (char c : alphabet) {
        if (c == text[i]) continue;
        std::string changed = text;
        changed[i] = c;
        CStatus status;
        std::string decoded = Decoded(changed, &status);
        EXPECT_TRUE(!status.IsOk() || decoded == file) << changed;
      }
    }
  }
}

TEST(TextForm, EveryCutIsRefused) {
  for (const std::string &file : {std::string("( MachineName=a )"), std::string(40, 'A')}) {
    const std::string text = EncodeTextForm(file);
    // The cuts run from the empty string to one character short, so they fall inside the prefix,
    // the header and the data, and both on and between group boundaries.
    for (size_t length = 0; length < text.size(); length++) {
      CStatus status;
      std::string cut = text.substr(0, length);
      EXPECT_EQ("", Decoded(cut, &status));
      EXPECT_FALSE(status.IsOk()) << cut;
    }
  }
}

TEST(TextForm, SaysWhatIsWrong) {
  const std::string file = "( MachineName=a )";
  const std::string good = EncodeTextForm(file);  // stored: 17 bytes
  std::string changedCrc = good;
  // Position 15 holds 'F' and becomes '0'. It is the lowest digit of its group, so the value drops
  // by 15, the group stays valid and only the checksum can object.
  changedCrc[15] = changedCrc[15] == '0' ? '1' : '0';  // in the CRC's second and third bytes
  // Three MiB of zeros pack into a small stream, so the limit has to be applied to what comes out
  // of inflating and not to the length of the text.
  std::string bomb = Deflated(std::string(3u << 20, '\0'));
  const std::string run(100, 'A');
  std::string unchecked = Deflated(run);  // 78 DA
  // A zlib header read as a big-endian number must divide by 31: 78DA is 30938 = 31*998, and 78DB
  // is one more.
  unchecked[1] = '\xDB';
  // Reported positions count from 1 after leading blanks are dropped, and in an address they count
  // the characters as given, escapes included. A group of three must stay within 65535: ":::" is
  // 44 + 44*45 + 44*2025 = 91124, hence the refusal of 16 to 18.
  struct Case {
    std::string text, reason;
  } cases[] = {
      {"", ReasonNotTextForm},
      {"hello", ReasonNotTextForm},
      {"velmora-si1:00000000", ReasonNotTextForm},
      {"VELMORA-SIX:00000000", ReasonNotTextForm},
      {"VELMORA-SI2:00000000", ReasonTextFormVersion("2")},
      {"VELMORA-SI10:00000000", ReasonTextFormVersion("10")},
      {"VELMORA-SI1:000a0000", ReasonTextFormCharacter(16)},
      {"  VELMORA-SI1:000a0000", ReasonTextFormCharacter(16)},
      {"VELMORA-SI1:000:::00", ReasonTextFormGroup(16, 18)},
      {"VELMORA-SI1:000000:", ReasonTextFormTruncated},
      {"VELMORA-SI1:000", ReasonTextFormTruncated},
      {good.substr(0, good.size() - 3), ReasonTextFormCheck},
      {changedCrc, ReasonTextFormCheck},
      {Handmade(7, file, file), ReasonTextFormMethod(7)},
      {Handmade(1, file, file), ReasonTextFormNotInflating},
      {Handmade(1, file, Deflated(file).substr(0, 10)), ReasonTextFormTruncated},
      {Handmade(1, file, Deflated(file) + "x"), ReasonTextFormTrailing},
      {Handmade(1, std::string(3u << 20, '\0'), bomb), MsgInputTooLarge(1)},
      {Handmade(0, std::string(1u << 20 | 1, 'x'), std::string(1u << 20 | 1, 'x')),
       MsgInputTooLarge(1)},
      // A zlib header changed without its check.
      {Handmade(1, run, unchecked), ReasonTextFormNotInflating},
      {Handmade(1, run,
                std::string("\x78\xDA\x01\x64\x00\x9B\xFF", 7) + run + std::string(4, '\0')),
       ReasonTextFormCheck},
      {"https://x.invalid/#VELMORA-SI1:%2", ReasonTextFormBadEscape(32)},
      {"https://x.invalid/#VELMORA-SI1:%41", ReasonTextFormBadEscape(32)},
      {"https://x.invalid/#VELMORA-SI1:%200:", ReasonTextFormGroup(32, 36)},  // as given
      {"https://x.invalid/#VELMORA-SI1:%25a", ReasonTextFormCharacter(35)},
  };
  for (const Case &c : cases) EXPECT_EQ(c.reason, ReasonOf(c.text)) << c.text;
  // The limit itself is still taken (noise, which deflate cannot shorten).
  CStatus status;
  // Exactly 1 MiB must pass, while the table above has one byte more, 1048577, refused.
  std::string most(1u << 20, '\0');
  uint32_t x = 88172645u;
  for (char &c : most) x ^= x << 13, x ^= x >> 17, x ^= x << 5, c = static_cast<char>(x);
  EXPECT_TRUE(Decoded(Handmade(0, most, most), &status) == most);
  EXPECT_TRUE(status.IsOk()) << status.Reason();
}

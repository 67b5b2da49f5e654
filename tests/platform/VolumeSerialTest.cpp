#include "platform/VolumeSerial.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(VolumeSerial, FromUuid) {
  struct Case {
    const char *uuid;
    bool ok;
    uint32_t serial;
  } cases[] = {
      {"1A2B-3C4D", true, 0x1A2B3C4D},  // FAT and exFAT, as Windows shows
      {"0000-00AB", true, 0x000000AB},
      {"01D8A3B6C2F5E4A0", true, 0xC2F5E4A0},  // NTFS: the low 32 bits
      {"01d8a3b6c2f5e4a0", true, 0xC2F5E4A0},
      // Other filesystems: the four words of the UUID folded together.
      {"11111111-2222-3333-4444-555566667777", true,
       0x11111111 ^ 0x33332222 ^ 0x55554444 ^ 0x77776666},
      {"abcdef", true, 0x00EFCDAB},
      {"", false, 0},
      {"----", false, 0},
      {"12G4-5678", false, 0},
      {nullptr, false, 0},
  };
  for (const Case &c : cases) {
    uint32_t serial = 0xDEAD;
    EXPECT_EQ(c.ok, SerialFromUuid(c.uuid, &serial)) << (c.uuid ? c.uuid : "(null)");
    if (c.ok) {
      EXPECT_EQ(c.serial, serial) << c.uuid;
    }
  }
}

TEST(VolumeSerial, FromFsid) {
  uint32_t serial = 0;
  EXPECT_TRUE(SerialFromFsid(0x12345678, 0x0F0F0F0F, &serial));
  EXPECT_EQ(0x12345678u ^ 0x0F0F0F0Fu, serial);
  EXPECT_FALSE(SerialFromFsid(0, 0, &serial));
}

// ext4 derives f_fsid from its UUID: both ways give the same serial, so a
// machine does not change its serial with the way the UUID could be read.
TEST(VolumeSerial, Ext4UuidAndFsidAgree) {
  const unsigned char uuid[16] = {0x3f, 0x1c, 0x9a, 0x02, 0x7b, 0x44, 0x4e, 0x19,
                                  0x8d, 0x21, 0x05, 0xc6, 0xaa, 0x90, 0x12, 0x77};
  char text[40];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", uuid[0],
                uuid[1], uuid[2], uuid[3], uuid[4], uuid[5], uuid[6], uuid[7], uuid[8], uuid[9],
                uuid[10], uuid[11], uuid[12], uuid[13], uuid[14], uuid[15]);
  auto le = [&](int i) {
    return uint32_t(uuid[i]) | uint32_t(uuid[i + 1]) << 8 | uint32_t(uuid[i + 2]) << 16 |
           uint32_t(uuid[i + 3]) << 24;
  };
  // The kernel's ext4_statfs: f_fsid = { w0 ^ w1, w2 ^ w3 } of little-endian words.
  uint32_t fromFsid = 0, fromUuid = 0;
  ASSERT_TRUE(SerialFromFsid(le(0) ^ le(4), le(8) ^ le(12), &fromFsid));
  ASSERT_TRUE(SerialFromUuid(text, &fromUuid));
  EXPECT_EQ(fromFsid, fromUuid);
}

TEST(VolumeSerial, RootVolumeIsStable) {
  uint32_t first = 0, second = 0;
  ASSERT_TRUE(ReadVolumeSerial("/", &first));
  ASSERT_TRUE(ReadVolumeSerial("/", &second));
  EXPECT_EQ(first, second);
  EXPECT_FALSE(ReadVolumeSerial("/no/such/path/at/all", &first));
}

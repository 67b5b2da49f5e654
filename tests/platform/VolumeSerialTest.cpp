#include "platform/VolumeSerial.h"

#include <gtest/gtest.h>

TEST(VolumeSerial, FromUuid) {
  struct Case {
    const char *uuid;
    bool ok;
    uint32_t serial;
  } cases[] = {
      {"1A2B-3C4D", true, 0x1A2B3C4D},          // FAT and exFAT, as Windows shows
      {"0000-00AB", true, 0x000000AB},
      {"01D8A3B6C2F5E4A0", true, 0xC2F5E4A0},   // NTFS: the low 32 bits
      {"01d8a3b6c2f5e4a0", true, 0xC2F5E4A0},
      // Other filesystems: the four words of the UUID folded together.
      {"11111111-2222-3333-4444-555566667777", true, 0x11111111 ^ 0x22223333 ^ 0x44445555 ^ 0x66667777},
      {"abcdef", true, 0xABCDEF00},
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

TEST(VolumeSerial, RootVolumeIsStable) {
  uint32_t first = 0, second = 0;
  ASSERT_TRUE(ReadVolumeSerial("/", &first));
  ASSERT_TRUE(ReadVolumeSerial("/", &second));
  EXPECT_EQ(first, second);
  EXPECT_FALSE(ReadVolumeSerial("/no/such/path/at/all", &first));
}

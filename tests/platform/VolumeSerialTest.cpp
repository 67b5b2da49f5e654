#include "platform/VolumeSerial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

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

namespace {

// An image file of size bytes, zeros but for bytes at offset.
std::string WriteImage(const char *name, size_t size, size_t offset, const std::string &bytes) {
  std::string path = testing::TempDir() + name;
  std::string image(size, '\0');
  image.replace(offset, bytes.size(), bytes);
  FILE *file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(nullptr, file);
  if (file != nullptr) {
    std::fwrite(image.data(), 1, image.size(), file);
    std::fclose(file);
  }
  return path;
}

}  // namespace

// The library is loaded when a probe needs it: the probe through it still
// reads a filesystem's own UUID.
TEST(VolumeSerial, LibblkidReadsTheUuidOfAnImage) {
  // An ext2 superblock at 1024: 16 inodes, 64 blocks of 1 KiB, the magic
  // 0xEF53 at 0x38, revision 1 at 0x4C, the UUID at 0x68.
  std::string superblock(0x78, '\0');
  superblock.replace(0x00, 4, std::string("\x10\0\0\0", 4));
  superblock.replace(0x04, 4, std::string("\x40\0\0\0", 4));
  superblock.replace(0x38, 2, std::string("\x53\xEF", 2));
  superblock.replace(0x4C, 4, std::string("\x01\0\0\0", 4));
  superblock.replace(0x68, 16, "\x01\x23\x45\x67\x89\xAB\xCD\xEF\xFE\xDC\xBA\x98\x76\x54\x32\x10");
  std::string ext2 = WriteImage("velmora-ext2.img", 64 * 1024, 1024, superblock);
  std::string uuid;
  ASSERT_TRUE(ReadFileSystemUuid(ext2.c_str(), &uuid));
  EXPECT_EQ("01234567-89ab-cdef-fedc-ba9876543210", uuid);
  uint32_t serial = 0;
  ASSERT_TRUE(SerialFromUuid(uuid.c_str(), &serial));
  EXPECT_EQ(0x67452301u ^ 0xEFCDAB89u ^ 0x98BADCFEu ^ 0x10325476u, serial);

  std::string zeros = WriteImage("velmora-zeros.img", 64 * 1024, 0, "");
  EXPECT_FALSE(ReadFileSystemUuid(zeros.c_str(), &uuid));
  EXPECT_FALSE(ReadFileSystemUuid((testing::TempDir() + "velmora-no-such.img").c_str(), &uuid));
  std::remove(ext2.c_str());
  std::remove(zeros.c_str());
}

// The three answers of the device's node apart: a device with no node in
// sysfs cannot be judged; the root volume's node, which this process opens,
// may be read.
TEST(VolumeSerial, DeviceAccessTellsMayReadFromUnknown) {
  EXPECT_EQ(DeviceUnknown, DeviceAccess(makedev(4095, 1048575)));
  struct stat st;
  ASSERT_EQ(0, stat("/", &st));
  std::ifstream uevent("/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" +
                       std::to_string(minor(st.st_dev)) + "/uevent");
  std::string line, node;
  while (std::getline(uevent, line))
    if (line.compare(0, 8, "DEVNAME=") == 0) node = "/dev/" + line.substr(8);
  struct stat nodeStat;
  if (node.empty() || stat(node.c_str(), &nodeStat) != 0 || nodeStat.st_rdev != st.st_dev)
    GTEST_SKIP() << "the root volume has no node of its own here";
  int fd = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << node << " cannot be opened here";
  close(fd);
  EXPECT_EQ(DeviceMayRead, DeviceAccess(st.st_dev));
}

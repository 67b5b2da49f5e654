#include "platform/VolumeSerial.h"

#include <blkid/blkid.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statfs.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Hex.h"

namespace {

// The UUID of the block device dev, from the links udev keeps for every
// user to read.
bool UuidFromLinks(dev_t dev, std::string *uuid) {
  const char *folder = "/dev/disk/by-uuid";
  DIR *dir = opendir(folder);
  if (dir == nullptr) return false;
  bool found = false;
  while (struct dirent *entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::string link = std::string(folder) + "/" + entry->d_name;
    struct stat st;
    if (stat(link.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == dev) {
      *uuid = entry->d_name;
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

// The UUID from libblkid's probe of the device itself, where it may be read.
// The probe writes no cache.
bool UuidFromBlkid(dev_t dev, std::string *uuid, std::string *name) {
  char *device = blkid_devno_to_devname(dev);
  if (device == nullptr) return false;
  *name = device;
  blkid_probe probe = blkid_new_probe_from_filename(device);
  std::free(device);
  if (probe == nullptr) return false;
  blkid_probe_enable_superblocks(probe, 1);
  blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID);
  const char *value = nullptr;
  bool found = blkid_do_safeprobe(probe) == 0 &&
               blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value != nullptr;
  if (found) *uuid = value;
  blkid_free_probe(probe);
  return found;
}

}  // namespace

bool SerialFromUuid(const char *uuid, uint32_t *serial) {
  if (uuid == nullptr) return false;
  uint32_t digits[64];
  size_t count = 0;
  for (const char *p = uuid; *p != '\0'; p++) {
    if (*p == '-') continue;
    int value = HexValue(*p);
    if (value < 0 || count == sizeof digits / sizeof digits[0]) return false;
    digits[count++] = static_cast<uint32_t>(value);
  }
  if (count == 0) return false;
  uint32_t result = 0;
  if (count == 8 || count == 16) {
    for (size_t i = count - 8; i < count; i++) result = result << 4 | digits[i];
  } else {
    // Bytes in the order written, taken four at a time as little-endian
    // words: for ext4 this is the same number as its f_fsid gives.
    for (size_t byte = 0; byte * 2 < count; byte++) {
      uint32_t high = digits[byte * 2];
      uint32_t low = byte * 2 + 1 < count ? digits[byte * 2 + 1] : 0;
      result ^= (high << 4 | low) << (8 * (byte % 4));
    }
  }
  *serial = result;
  return true;
}

bool SerialFromFsid(uint32_t word0, uint32_t word1, uint32_t *serial) {
  if (word0 == 0 && word1 == 0) return false;
  *serial = word0 ^ word1;
  return true;
}

namespace {

const char kLinksSource[] = "/dev/disk/by-uuid";
const char kBlkidSource[] = "libblkid";
const char kFsidSource[] = "statfs f_fsid";

std::string FileSystemName(unsigned long type) {
  switch (type) {
    case 0xEF53: return "ext2/ext3/ext4";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x794C7630: return "overlay";
    case 0x01021994: return "tmpfs";
    case 0x65735546: return "fuse";
    case 0x6969: return "nfs";
    case 0x2FC12FC1: return "zfs";
  }
  char text[24];
  std::snprintf(text, sizeof text, "0x%lX", type);
  return text;
}

}  // namespace

bool ReadVolumeSerial(const char *path, uint32_t *serial, CValueSource *source) {
  CValueSource ignored;
  if (source == nullptr) source = &ignored;
  struct stat st;
  if (stat(path, &st) != 0) {
    source->Set("stat", path, ValueAbsent);
    return false;
  }
  std::string uuid, device;
  // Anonymous devices (major 0: btrfs subvolumes, overlays, tmpfs) have no
  // block device to ask.
  bool blockDevice = major(st.st_dev) != 0;
  if (blockDevice) {
    if (UuidFromLinks(st.st_dev, &uuid) && SerialFromUuid(uuid.c_str(), serial)) {
      source->Set(kLinksSource, std::string(kLinksSource) + "/" + uuid, ValueStable);
      return true;
    }
    if (UuidFromBlkid(st.st_dev, &uuid, &device) && SerialFromUuid(uuid.c_str(), serial)) {
      source->Set(kBlkidSource, device, ValueStable);
      return true;
    }
  }
  struct statfs fs;
  if (statfs(path, &fs) != 0) {
    source->Set(kFsidSource, path, ValueAbsent);
    return false;
  }
  uint32_t words[2];
  static_assert(sizeof fs.f_fsid >= sizeof words, "f_fsid holds two words");
  std::memcpy(words, &fs.f_fsid, sizeof words);
  unsigned long type = static_cast<unsigned long>(fs.f_type);
  bool ok = SerialFromFsid(words[0], words[1], serial);
  bool lasting = blockDevice || type == 0x9123683E;
  source->Set(kFsidSource, FileSystemName(type),
              !ok       ? ValueAbsent
              : lasting ? ValueStable
                        : ValueUnstable);
  return ok;
}

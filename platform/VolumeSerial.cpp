#include "platform/VolumeSerial.h"

#include <blkid/blkid.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#if !defined(VELMORA_STATIC)
#include <dlfcn.h>
#endif
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Hex.h"
#include "platform/PosixIo.h"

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

// The libblkid calls the probe makes, named once: each X(name) stands for
// blkid_name. A dynamic program loads the library only when udev's links
// do not name the volume, so that the runs which never probe do not pay at
// every start for binding its 240 symbols; the static program has it
// linked in.
// clang-format off
#define VELMORA_BLKID_CALLS(X)   \
  X(devno_to_devname)            \
  X(new_probe_from_filename)     \
  X(probe_enable_superblocks)    \
  X(probe_set_superblocks_flags) \
  X(do_safeprobe)                \
  X(probe_lookup_value)          \
  X(free_probe)
// clang-format on

struct CBlkid {
#define VELMORA_BLKID_MEMBER(name) decltype(&blkid_##name) name = nullptr;
  VELMORA_BLKID_CALLS(VELMORA_BLKID_MEMBER)
#undef VELMORA_BLKID_MEMBER
  void *handle = nullptr;

  // False where the library or one of its calls is missing.
  bool Load();
  ~CBlkid();
};

#if defined(VELMORA_STATIC)
bool CBlkid::Load() {
#define VELMORA_BLKID_LINK(name) name = blkid_##name;
  VELMORA_BLKID_CALLS(VELMORA_BLKID_LINK)
#undef VELMORA_BLKID_LINK
  return true;
}

CBlkid::~CBlkid() {}
#else
template <typename T>
bool Bind(void *handle, const char *name, T *function) {
  *function = reinterpret_cast<T>(dlsym(handle, name));
  return *function != nullptr;
}

bool CBlkid::Load() {
  // The soname of libblkid1, which the package depends on.
  handle = dlopen("libblkid.so.1", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return false;
#define VELMORA_BLKID_BIND(name) &&Bind(handle, "blkid_" #name, &name)
  return true VELMORA_BLKID_CALLS(VELMORA_BLKID_BIND);
#undef VELMORA_BLKID_BIND
}

CBlkid::~CBlkid() {
  if (handle != nullptr) dlclose(handle);
}
#endif

// The probe writes no cache.
bool ProbeUuid(const CBlkid &blkid, const char *device, std::string *uuid) {
  blkid_probe probe = blkid.new_probe_from_filename(device);
  if (probe == nullptr) return false;
  blkid.probe_enable_superblocks(probe, 1);
  blkid.probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID);
  const char *value = nullptr;
  bool found = blkid.do_safeprobe(probe) == 0 &&
               blkid.probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value != nullptr;
  if (found) *uuid = value;
  blkid.free_probe(probe);
  return found;
}

}  // namespace

// The node is found through sysfs's uevent, and must be the device's own.
EDeviceAccess DeviceAccess(dev_t dev) {
  char path[64];
  std::snprintf(path, sizeof path, "/sys/dev/block/%u:%u/uevent", major(dev), minor(dev));
  std::string text;
  if (!ReadSmallFile(path, 4095, &text)) return DeviceUnknown;
  text.resize(std::min(text.find('\0'), text.size()));  // the text, as sysfs writes it
  size_t line = text.find("DEVNAME=");
  if (line == std::string::npos || (line != 0 && text[line - 1] != '\n')) return DeviceUnknown;
  line += std::strlen("DEVNAME=");
  std::string node = "/dev/" + text.substr(line, text.find('\n', line) - line);
  if (node.find("..") != std::string::npos) return DeviceUnknown;
  struct stat st;
  if (stat(node.c_str(), &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != dev)
    return DeviceUnknown;
  int fd = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return DeviceMayRead;
  }
  return errno == EACCES || errno == EPERM ? DeviceRefused : DeviceUnknown;
}

namespace {

// The UUID from libblkid's probe of the device itself, where it may be read.
bool UuidFromBlkid(dev_t dev, std::string *uuid, std::string *name) {
  // Where it cannot tell, libblkid decides.
  if (DeviceAccess(dev) == DeviceRefused) return false;
  CBlkid blkid;
  if (!blkid.Load()) return false;
  char *device = blkid.devno_to_devname(dev);
  if (device == nullptr) return false;
  *name = device;
  std::free(device);
  return ProbeUuid(blkid, name->c_str(), uuid);
}

}  // namespace

bool ReadFileSystemUuid(const char *device, std::string *uuid) {
  CBlkid blkid;
  return blkid.Load() && ProbeUuid(blkid, device, uuid);
}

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

// OpenZFS's, which the kernel's headers do not name.
const unsigned long kZfsSuperMagic = 0x2FC12FC1;

std::string FileSystemName(unsigned long type) {
  switch (type) {
    case EXT4_SUPER_MAGIC: return "ext2/ext3/ext4";  // one number for the three
    case XFS_SUPER_MAGIC: return "xfs";
    case BTRFS_SUPER_MAGIC: return "btrfs";
    case OVERLAYFS_SUPER_MAGIC: return "overlay";
    case TMPFS_MAGIC: return "tmpfs";
    case FUSE_SUPER_MAGIC: return "fuse";
    case NFS_SUPER_MAGIC: return "nfs";
    case kZfsSuperMagic: return "zfs";
  }
  char text[24];
  std::snprintf(text, sizeof text, "0x%lX", type);
  return text;
}

// For ext2/3/4, the serial that the kernel's f_fsid gives: it derives
// f_fsid from the superblock's UUID, so it is the serial of the UUID, and
// no link or mount can change it.
void AddKernelValue(const char *path, CValueSource *source) {
  struct statfs fs;
  uint32_t words[2], serial = 0;
  if (statfs(path, &fs) != 0 || static_cast<unsigned long>(fs.f_type) != EXT4_SUPER_MAGIC) return;
  std::memcpy(words, &fs.f_fsid, sizeof words);
  if (!SerialFromFsid(words[0], words[1], &serial)) return;
  source->KernelName = kFsidSource;
  source->KernelValue = serial;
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
      AddKernelValue(path, source);
      return true;
    }
    if (UuidFromBlkid(st.st_dev, &uuid, &device) && SerialFromUuid(uuid.c_str(), serial)) {
      source->Set(kBlkidSource, device, ValueStable);
      AddKernelValue(path, source);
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
  // btrfs derives its f_fsid from its UUID.
  source->Set(kFsidSource, FileSystemName(type),
              FsidStability(ok, blockDevice, type == BTRFS_SUPER_MAGIC));
  return ok;
}

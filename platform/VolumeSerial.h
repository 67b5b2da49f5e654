// How a 32-bit volume serial number is derived from a filesystem's identity
// on systems that have no such number of their own.
#ifndef VELMORA_PLATFORM_VOLUMESERIAL_H
#define VELMORA_PLATFORM_VOLUMESERIAL_H

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/Platform.h"

// From the filesystem UUID as libblkid and udev spell it (hexadecimal digits,
// dashes ignored, either case):
//   8 digits (FAT "1A2B-3C4D", exFAT): that number, as Windows shows it;
//   16 digits (NTFS): the low 32 bits, as Windows shows it;
//   any other count: the bytes, in the order written, taken as little-endian
//   32-bit words (the last one filled up with zeros) combined with exclusive
//   or. For ext4 this equals what SerialFromFsid gives from its f_fsid.
// False for a text with no digits or with a character that is neither a
// hexadecimal digit nor a dash.
bool SerialFromUuid(const char *uuid, uint32_t *serial);

// From statfs's f_fsid: the two words combined with exclusive or. False when
// both are zero (a filesystem with no identity).
bool SerialFromFsid(uint32_t word0, uint32_t word1, uint32_t *serial);

// The filesystem UUID that libblkid reads from device (a block device or an
// image of one), as it spells it. False where the library cannot be loaded,
// the device cannot be read, or it holds no filesystem with a UUID, or more
// than one.
bool ReadFileSystemUuid(const char *device, std::string *uuid);

// What the kernel's node of block device dev lets this process do, judged
// before libblkid is asked to read it: refused is the usual case for a user
// who is not root, and for root in a container.
enum EDeviceAccess {
  DeviceMayRead,  // the node opens for reading
  DeviceRefused,  // the node is the device's, and refuses this process (EACCES, EPERM)
  DeviceUnknown   // the node could not be found or judged: libblkid decides
};
EDeviceAccess DeviceAccess(dev_t dev);

// The serial number of the filesystem mounted at path: from its UUID when
// one can be read (udev's by-uuid links, then libblkid), else from f_fsid.
// Source, when given, names which of these gave it; for ext2/3/4 read from
// its UUID, it also holds the serial of f_fsid as the kernel's value
// (CValueSource::KernelName), which a planted link cannot change. What an
// f_fsid is worth is FsidStability's judgement (MachineKind.h), told
// whether the filesystem lies on a block device and whether it is btrfs
// (whose f_fsid comes from its UUID).
bool ReadVolumeSerial(const char *path, uint32_t *serial, CValueSource *source = nullptr);

#endif

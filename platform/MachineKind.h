// What kind of machine the inspector runs on, as the processor and the
// firmware tell it: physical, a virtual machine (which hypervisor, which
// cloud), a container, or a processor seen through an emulator. None of it
// is sealed: it tells what will change the sealed values. The readings are
// the system's (CPlatform::GetMachineKind); what they mean is decided here,
// the same way on every system.
#ifndef VELMORA_PLATFORM_MACHINEKIND_H
#define VELMORA_PLATFORM_MACHINEKIND_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum EMachineKind {
  MachinePhysical,
  MachineVirtual,
  MachineContainer,
  MachineEmulated,
  MachineUnverified  // the files that tell the rest could have been laid out by the user
};

// What Linux says of who laid out the files the other readings come from.
// In a user namespace of their own any user may mount a /dev, /sys or root
// of their making, with links and DMI files that say what they like; the
// kernel's mount table and its user-ID map are what no such mount changes.
struct CLayoutReading {
  bool Read = false;        // the system has these at all (Linux)
  bool UidMapRead = false;  // /proc/self/uid_map was read from the kernel's proc
  std::string UidMap;       // its text, runs of blanks as one space, at most 256 bytes
  std::string DevType;      // the type the kernel's mount table gives /dev; empty if unknown
};

// Why a reading of the layout leaves the machine unverified.
enum EUnverifiedCause {
  UnverifiedUserNamespace,  // a user namespace other than the first (the kernel's own)
  UnverifiedNoUidMap,       // the user-ID map could not be read from the kernel's proc
  UnverifiedDevNotDevtmpfs  // /dev is not the kernel's devtmpfs
};

struct CMachineKind {
  std::string Hypervisor;  // such as "KVM"; empty when none was seen
  std::string Platform;    // the cloud or product the firmware names; empty when unknown
  bool Virtual = false;    // a hypervisor runs the machine
  bool Container = false;  // the inspector runs in a container
  bool Emulated = false;   // the processor is seen through an emulator
  CLayoutReading Layout;   // the system's reading; judged above the platform
  // Why the readings could have been laid out by the user, in the order of
  // EUnverifiedCause; empty where nothing says so. Set by that judgement.
  std::vector<EUnverifiedCause> Unverified;
  // What told each of these: the call or file, and what it said.
  std::vector<std::pair<std::string, std::string>> Sources;

  // One kind, by precedence: unverified, emulated, virtual, container,
  // physical.
  EMachineKind Kind() const;
  void AddSource(const std::string &name, const std::string &detail);
};

// "physical", "virtual", "container", "emulated" or "unverified".
const char *MachineKindName(EMachineKind kind);

// The hypervisor that CPUID leaf 0x40000000 names in EBX, ECX and EDX (12
// bytes), once leaf 1 has set ECX bit 31: a known one by its name, another
// by its bytes in printable ASCII. QEMU's TCG and Windows' x86 emulation on
// ARM64 emulate the processor itself.
void ClassifyHypervisor(const char vendor[12], CMachineKind *kind);

// What the processor itself says, through CPUID, the same on every system:
// a hypervisor (ClassifyHypervisor), and Rosetta, which names itself in the
// brand string. Nothing on a processor without CPUID.
void ReadProcessorSignatures(CMachineKind *kind);

// What Windows' IsWow64Process2 says of the machine under a program of this
// build (an x86 program): an ARM64 machine (IMAGE_FILE_MACHINE_ARM64,
// 0xAA64) runs it through its emulator. An x86-64 machine runs a 32-bit
// program natively (WOW64 translates calls, not instructions).
void ClassifyNativeMachine(uint16_t nativeMachine, CMachineKind *kind);

// What the firmware's system and asset-tag strings (DMI on Linux, SMBIOS on
// Windows) say of the platform: a cloud or a virtual machine's product.
// Strings it does not know say nothing.
struct CFirmwareIdentity {
  std::string Vendor;      // the system manufacturer (DMI sys_vendor)
  std::string Product;     // the system product name (product_name)
  std::string BoardTag;    // the baseboard asset tag (board_asset_tag)
  std::string ChassisTag;  // the chassis asset tag (chassis_asset_tag)
};
void ClassifyFirmware(const CFirmwareIdentity &firmware, CMachineKind *kind);

// Reads the system (type 1), baseboard (type 2) and chassis (type 3)
// strings of an SMBIOS structure table, as Windows' raw SMBIOS data holds
// it after its 8-byte header. Takes any bytes: a structure that runs past
// the end, or a string index with no string, ends the reading there.
// False when no system structure was read.
bool ReadSmbiosIdentity(const unsigned char *table, size_t size, CFirmwareIdentity *firmware);

// A string from the firmware or the processor as a short printable ASCII
// text: other bytes become '?', spaces at either end go, at most 64 bytes.
std::string FirmwareText(const char *bytes, size_t size);

#endif

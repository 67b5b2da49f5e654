// What kind of machine the inspector runs on, as the processor and the
// firmware tell it: physical, a virtual machine (which hypervisor, which
// cloud), a container, or a processor seen through an emulator; and what
// that makes of each sealed value. None of it is sealed: it tells what will
// change the sealed values. The readings are the system's
// (CMachineReadings, CPlatform::ReadMachine); every judgement of them is
// made here, the same way on every system, from tables.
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

// Where a hardware value came from, and whether it will still be the same
// when the machine is inspected again later.
enum EValueStability {
  ValueStable,         // a block device's file-system UUID, a volume serial, the processor
  ValueUnstable,       // an identity the system makes up, such as an overlay's: it
                       // changes when the container or file system is recreated
  ValueAbsent,         // no value could be read
  ValueHostDependent,  // a virtual machine's processor, which is the host's: it
                       // changes when the machine moves to another host type or is resized
  ValueEmulated,       // a processor seen through an emulator: it changes with the emulator
  ValueUnverified      // read from files the user who runs the program could have laid
                       // out (a user namespace of their own, a /dev that is not the
                       // kernel's), or contradicted by the kernel's own reading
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

// What CPUID answered (x86 only), read once by CpuSignature.h's ReadCpuid.
struct CCpuidReading {
  bool Leaf1 = false;  // the processor has CPUID and answered leaf 1
  uint32_t Leaf1Eax = 0, Leaf1Ecx = 0;
  // EBX, ECX and EDX of leaf 0x40000000, read where leaf 1 set ECX bit 31.
  bool HypervisorLeaf = false;
  char HypervisorVendor[12] = {};
  // The brand string (leaves 0x80000002 to 0x80000004), where they exist.
  std::string Brand;
};

// Everything the system read of the machine, as it came: the platform
// files fill it (CPlatform::ReadMachine) and decide nothing; JudgeMachine
// makes the verdicts of it.
struct CMachineReadings {
  CCpuidReading Cpuid;
  // Windows' IsWow64Process2: the native machine; 0 where unknown.
  uint16_t NativeMachine = 0;
  // A /proc/cpuinfo line that describes a processor of another family than
  // this build's ("CPU implementer : 0x41" under an x86 build, "vendor_id :
  // GenuineIntel" under an ARM one), as key and value; empty where none.
  std::string ForeignCpuKey, ForeignCpuValue;
  // The firmware's strings, and where they were read (each file or call,
  // and what it said), in the order read.
  CFirmwareIdentity Firmware;
  std::vector<std::pair<std::string, std::string>> FirmwareSources;
  // The container marks found: the marker files that exist, and the
  // manager /run/systemd/container names (empty where none).
  std::vector<std::string> ContainerMarkers;
  std::string ContainerManager;
  CLayoutReading Layout;
};

// The verdicts of the readings: the hypervisor and emulator CPUID names
// (ClassifyHypervisor, and Rosetta by its brand string), an emulator the
// kernel's processor betrays, the firmware's platform (ClassifyFirmware), a
// container by its marks, an ARM64 machine under an x86 program. Each
// reading that says something is named in kind->Sources. The layout is
// copied, and judged by UnverifiedCauses.
void JudgeMachine(const CMachineReadings &readings, CMachineKind *kind);

// Why the files the readings come from could have been laid out by the
// user who runs the program: a user-ID map other than the first user
// namespace's ("0 0 4294967295"), or none read; udev's links on other than
// the kernel's devtmpfs. Nothing where the system has no such reading.
std::vector<EUnverifiedCause> UnverifiedCauses(const CLayoutReading &layout);

// What a statfs f_fsid is worth as a volume's identity: stable where it
// lies on a block device or the file system derives it from its UUID
// (btrfs); else it is made up anew with the file system (an overlay's
// comes from its upper folder), and unstable. Absent where it is zero.
EValueStability FsidStability(bool read, bool onBlockDevice, bool derivedFromUuid);

// The sealed values a report describes.
enum ESealedValue { SealedVolume, SealedProcessor };

// What the machine's kind makes of a value read as stability: where the
// layout leaves the machine unverified, the volume's stable value is
// unverified too, as is the processor's where it was read from a file
// rather than from the processor; else a virtual machine's processor is
// host-dependent, one seen through an emulator emulated. A value whose
// identity the system made up (an overlay volume's, unstable) makes kind a
// container.
EValueStability JudgeValue(ESealedValue value, EValueStability read, bool readFromFile,
                           CMachineKind *kind);

// The volume serial to seal, from the one the files named (read, with its
// stability) and the kernel's own reading (kernelRead false where it gave
// none). Where the two differ, the files were laid out to say something
// else: a link can be planted, the kernel's reading cannot. The kernel's
// value is then sealed, unverified, and the reading is contradicted.
struct CVolumeSerialVerdict {
  uint32_t Sealed = 0;
  EValueStability Stability = ValueAbsent;
  bool Contradicted = false;
};
CVolumeSerialVerdict JudgeVolumeSerial(uint32_t fileSerial, EValueStability read, bool kernelRead,
                                       uint32_t kernelSerial);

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

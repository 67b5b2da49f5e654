/*
 * Turns raw readings of the processor, firmware, kernel and container marks into a verdict on the
 * machine, and that verdict into the stability of the sealed values. JudgeMachine starts from a
 * blank CMachineKind and passes it through the classifiers, which set flags and names and record
 * their sources. JudgeValue then weighs a value against those flags, and may itself mark the
 * machine a container, so Kind is final only after the values are judged. The SMBIOS reader at the
 * end produces the firmware strings that ClassifyFirmware matches against its table.
 */
#include "platform/MachineKind.h"

#include <cstring>

EMachineKind CMachineKind::Kind() const {
  // Several flags can be set at once: under QEMU's TCG both Emulated and Virtual are, and the
  // machine is reported as emulated.
  if (!Unverified.empty()) return MachineUnverified;
  if (Emulated) return MachineEmulated;
  if (Virtual) return MachineVirtual;
  if (Container) return MachineContainer;
  return MachinePhysical;
}

void CMachineKind::AddSource(const std::string &name, const std::string &detail) {
  Sources.push_back(std::make_pair(name, detail));
}

const char *MachineKindName(EMachineKind kind) {
  switch (kind) {
    case MachineVirtual: return "virtual";
    case MachineContainer: return "container";
    case MachineEmulated: return "emulated";
    case MachineUnverified: return "unverified";
    default: return "physical";
  }
}

std::string FirmwareText(const char *bytes, size_t size) {
  std::string text;
  // The limit counts characters before trimming, so leading spaces use up part of the 64. A zero
  // byte ends the text early, which is how padded fields such as the brand string lose their tail.
  for (size_t i = 0; i < size && text.size() < 64; i++) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\0') break;
    text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  size_t first = text.find_first_not_of(' ');
  // A text of spaces alone, or an empty one, has nothing to trim and comes back empty.
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void ClassifyHypervisor(const char vendor[12], CMachineKind *kind) {
  enum EWhat {
    Hypervisor,        // a virtual machine on the host's processor
    EmulatingMachine,  // a virtual machine whose processor is emulated
    EmulatingProgram   // an emulator of the processor for this program alone
  };
  static const struct {
    const char *vendor;  // 12 bytes, padded with zero bytes
    const char *name;
    EWhat what;
  } kKnown[] = {
      {"KVMKVMKVM\0\0\0", "KVM", Hypervisor},
      {"Linux KVM Hv", "KVM", Hypervisor},  // KVM with Hyper-V's interface
      {"Microsoft Hv", "Microsoft Hyper-V", Hypervisor},
      {"VMwareVMware", "VMware", Hypervisor},
      {"XenVMMXenVMM", "Xen", Hypervisor},
      {"bhyve bhyve ", "bhyve", Hypervisor},
      {"VBoxVBoxVBox", "VirtualBox", Hypervisor},
      {" lrpepyh  vr", "Parallels", Hypervisor},
      {"ACRNACRNACRN", "ACRN", Hypervisor},
      {" QNXQVMBSQG ", "QNX Hypervisor", Hypervisor},
      {"___ NVMM ___", "NVMM", Hypervisor},
      {"OpenBSDVMM58", "OpenBSD vmm", Hypervisor},
      {"HAXMHAXMHAXM", "Intel HAXM", Hypervisor},
      {"Jailhouse\0\0\0", "Jailhouse", Hypervisor},
      {"TCGTCGTCGTCG", "QEMU (TCG)", EmulatingMachine},
      {"MicrosoftXTA", "Microsoft x86 emulation on ARM64", EmulatingProgram},
  };
  std::string text = FirmwareText(vendor, 12);
  kind->AddSource("CPUID", "leaf 0x40000000: " + (text.empty() ? std::string("?") : text));
  for (const auto &known : kKnown) {
    // The raw 12 bytes are compared, not the trimmed text, so zero padding and outer spaces must
    // match too. memcmp is needed because some vendors contain zero bytes, where a string
    // comparison would stop.
    if (std::memcmp(vendor, known.vendor, 12) != 0) continue;
    kind->Hypervisor = known.name;
    // This assigns Virtual instead of adding to it, so the function has to run before
    // ClassifyFirmware: run later, an EmulatingProgram row would clear what the firmware had
    // established. Emulated is only ever added to.
    kind->Virtual = known.what != EmulatingProgram;
    kind->Emulated = kind->Emulated || known.what != Hypervisor;
    return;
  }
  // An unknown hypervisor still makes the machine virtual; its own printable bytes serve as its
  // name, or "?" when there are none.
  kind->Hypervisor = text.empty() ? std::string("?") : text;
  kind->Virtual = true;
}

void ClassifyNativeMachine(uint16_t nativeMachine, CMachineKind *kind) {
  const uint16_t kArm64 = 0xAA64;
  if (nativeMachine != kArm64) return;
  kind->Emulated = true;
  kind->AddSource("IsWow64Process2", "native machine ARM64");
}

namespace {

enum EField { NoField, Vendor, Product, ChassisTag };
enum EMatch { Is, StartsWith, EndsWith };

// A test of one firmware string; NoField passes always.
struct CFieldTest {
  EField field;
  EMatch match;
  const char *text;

  bool Passes(const CFirmwareIdentity &firmware) const {
    if (field == NoField) return true;
    const std::string &value = field == Vendor    ? firmware.Vendor
                               : field == Product ? firmware.Product
                                                  : firmware.ChassisTag;
    size_t length = std::strlen(text);
    switch (match) {
      case Is: return value == text;
      // A value shorter than the prefix is compared whole and simply differs, so no length check
      // is needed here.
      case StartsWith: return value.compare(0, length, text) == 0;
      default:
        // The length test must come first: for a shorter value the subtraction would wrap, and
        // compare would throw on a position past the end.
        return value.size() >= length && value.compare(value.size() - length, length, text) == 0;
    }
  }
};

const CFieldTest kAlways = {NoField, Is, ""};

// A platform, named where both tests pass. A product that ends in
// bareMetalSuffix is a bare-metal instance of it, not a virtual machine.
struct CFirmwareRow {
  CFieldTest first, second;
  const char *platform;
  const char *bareMetalSuffix;
};

// The first row that matches names the platform; a platform that either
// of two strings names has a row for each. Azure's and Oracle Cloud's
// machines say so in the chassis asset tag; the others in the system's
// manufacturer or product.
const CFirmwareRow kFirmwareRows[] = {
    {{ChassisTag, Is, "7783-7084-3265-9085-8269-3286-77"}, kAlways, "Microsoft Azure", nullptr},
    {{ChassisTag, Is, "OracleCloud.com"}, kAlways, "Oracle Cloud", nullptr},
    {{Vendor, Is, "Amazon EC2"}, kAlways, "Amazon EC2", ".metal"},
    {{Vendor, Is, "Google"}, kAlways, "Google Compute Engine", nullptr},
    {{Product, Is, "Google Compute Engine"}, kAlways, "Google Compute Engine", nullptr},
    {{Vendor, Is, "Alibaba Cloud"}, kAlways, "Alibaba Cloud", nullptr},
    {{Vendor, Is, "Tencent Cloud"}, kAlways, "Tencent Cloud", nullptr},
    {{Vendor, Is, "DigitalOcean"}, kAlways, "DigitalOcean", nullptr},
    {{Vendor, Is, "Hetzner"}, kAlways, "Hetzner Cloud", nullptr},
    {{Vendor, Is, "Scaleway"}, kAlways, "Scaleway", nullptr},
    {{Product, StartsWith, "OpenStack"}, kAlways, "OpenStack", nullptr},
    {{Vendor, Is, "OpenStack Foundation"}, kAlways, "OpenStack", nullptr},
    {{Vendor, Is, "Microsoft Corporation"},
     {Product, Is, "Virtual Machine"},
     "Microsoft Hyper-V",
     nullptr},
    {{Vendor, StartsWith, "VMware"}, kAlways, "VMware", nullptr},
    {{Vendor, Is, "QEMU"}, kAlways, "QEMU", nullptr},
    {{Vendor, Is, "innotek GmbH"}, kAlways, "VirtualBox", nullptr},
    {{Product, Is, "VirtualBox"}, kAlways, "VirtualBox", nullptr},
    {{Vendor, Is, "Xen"}, kAlways, "Xen", nullptr},
    {{Vendor, StartsWith, "Parallels"}, kAlways, "Parallels", nullptr},
    {{Vendor, Is, "Nutanix"}, {Product, Is, "AHV"}, "Nutanix AHV", nullptr},
    {{Vendor, Is, "Bochs"}, kAlways, "Bochs", nullptr},
    {{Vendor, Is, "BHYVE"}, kAlways, "bhyve", nullptr},
};

}  // namespace

void ClassifyFirmware(const CFirmwareIdentity &firmware, CMachineKind *kind) {
  for (const CFirmwareRow &row : kFirmwareRows) {
    if (!row.first.Passes(firmware) || !row.second.Passes(firmware)) continue;
    kind->Platform = row.platform;
    // The suffix may be null here, which Passes could not take, as it measures the text with
    // strlen. The null test on the next line runs first and keeps Passes from being called. An
    // "Amazon EC2" vendor with a product "m5.metal" gets the platform name but leaves Virtual as
    // CPUID set it.
    CFieldTest bareMetal = {Product, EndsWith, row.bareMetalSuffix};
    if (row.bareMetalSuffix == nullptr || !bareMetal.Passes(firmware)) kind->Virtual = true;
    return;
  }
}

void JudgeMachine(const CMachineReadings &readings, CMachineKind *kind) {
  *kind = CMachineKind();
  const CCpuidReading &cpuid = readings.Cpuid;
  // The vendor bytes mean something only when the leaf was read, so both the hypervisor bit and
  // HypervisorLeaf are required.
  if (cpuid.Leaf1 && (cpuid.Leaf1Ecx & (1u << 31)) != 0 && cpuid.HypervisorLeaf)
    ClassifyHypervisor(cpuid.HypervisorVendor, kind);
  // Rosetta names itself in the brand string.
  std::string brand = FirmwareText(cpuid.Brand.data(), cpuid.Brand.size());
  if (brand.compare(0, 12, "VirtualApple") == 0) {
    kind->Emulated = true;
    kind->AddSource("CPUID", "brand: " + brand);
  }
  // A program whose kernel describes processors of another family runs
  // through an emulator of its own (binfmt_misc with QEMU or Rosetta).
  if (!readings.ForeignCpuKey.empty()) {
    kind->Emulated = true;
    kind->AddSource("/proc/cpuinfo", readings.ForeignCpuKey + " " +
                                         FirmwareText(readings.ForeignCpuValue.data(),
                                                      readings.ForeignCpuValue.size()));
  }
  // The firmware's sources are listed even when no row of the table matches them, so a report can
  // show strings that led to no verdict.
  for (const auto &source : readings.FirmwareSources) kind->AddSource(source.first, source.second);
  ClassifyFirmware(readings.Firmware, kind);
  for (const std::string &marker : readings.ContainerMarkers) {
    kind->Container = true;
    kind->AddSource(marker, "");
  }
  if (!readings.ContainerManager.empty()) {
    kind->Container = true;
    kind->AddSource("/run/systemd/container", readings.ContainerManager);
  }
  ClassifyNativeMachine(readings.NativeMachine, kind);
  // The layout is only carried along here. Unverified is still empty when this function returns,
  // so Kind cannot yet answer MachineUnverified.
  kind->Layout = readings.Layout;
}

std::vector<EUnverifiedCause> UnverifiedCauses(const CLayoutReading &layout) {
  std::vector<EUnverifiedCause> causes;
  if (!layout.Read) return causes;
  // The two user-ID causes exclude each other, while the /dev cause may join either, so the list
  // holds at most two and keeps the order of EUnverifiedCause. An unknown, empty DevType counts as
  // not being devtmpfs.
  if (!layout.UidMapRead)
    causes.push_back(UnverifiedNoUidMap);
  else if (layout.UidMap != "0 0 4294967295")
    causes.push_back(UnverifiedUserNamespace);
  if (layout.DevType != "devtmpfs") causes.push_back(UnverifiedDevNotDevtmpfs);
  return causes;
}

EValueStability FsidStability(bool read, bool onBlockDevice, bool derivedFromUuid) {
  if (!read) return ValueAbsent;
  return onBlockDevice || derivedFromUuid ? ValueStable : ValueUnstable;
}

EValueStability JudgeValue(ESealedValue value, EValueStability read, bool readFromFile,
                           CMachineKind *kind) {
  // This side effect comes before the early return below, since an unstable value would otherwise
  // leave without marking the container.
  if (read == ValueUnstable) kind->Container = true;
  if (read != ValueStable) return read;
  // A processor value read from CPUID passes this test even on an unverified machine and goes on
  // to the emulator and hypervisor tests: with Virtual set it becomes host-dependent, not
  // unverified.
  if (!kind->Unverified.empty() && (value == SealedVolume || readFromFile)) return ValueUnverified;
  // The processor's values are the host's in a virtual machine, the
  // emulator's under an emulator; the volume's follow the disk image.
  if (value != SealedProcessor) return read;
  // Emulation is tested first, as in Kind, because an emulating machine has Virtual set as well.
  if (kind->Emulated) return ValueEmulated;
  if (kind->Virtual) return ValueHostDependent;
  return read;
}

CVolumeSerialVerdict JudgeVolumeSerial(uint32_t fileSerial, EValueStability read, bool kernelRead,
                                       uint32_t kernelSerial) {
  CVolumeSerialVerdict verdict;
  verdict.Sealed = fileSerial;
  verdict.Stability = read;
  // Agreement changes nothing: the stability stays as read. File serial 0x1234 against kernel
  // serial 0x5678 seals 0x5678, unverified and contradicted; without a kernel reading,
  // kernelSerial is ignored.
  if (kernelRead && kernelSerial != fileSerial) {
    verdict.Sealed = kernelSerial;
    verdict.Stability = ValueUnverified;
    verdict.Contradicted = true;
  }
  return verdict;
}

namespace {

// The index-th string (from 1) of a structure's strings, which lie in
// [strings, end) one after another, each ending in a zero byte.
std::string SmbiosString(const unsigned char *strings, const unsigned char *end, unsigned index) {
  // Index 0 is how SMBIOS says that a field has no string.
  if (index == 0) return std::string();
  const unsigned char *at = strings;
  for (unsigned i = 1; at < end; i++) {
    const unsigned char *stop = static_cast<const unsigned char *>(std::memchr(at, 0, end - at));
    // The range excludes the last string's zero byte, so that string finds no terminator and runs
    // to end.
    if (stop == nullptr) stop = end;
    if (i == index) return FirmwareText(reinterpret_cast<const char *>(at), stop - at);
    at = stop + 1;
  }
  return std::string();
}

}  // namespace

bool ReadSmbiosIdentity(const unsigned char *table, size_t size, CFirmwareIdentity *firmware) {
  bool system = false;
  size_t at = 0;
  while (at + 4 <= size) {
    unsigned type = table[at];
    size_t length = table[at + 1];
    // The length counts the 4-byte header, so a smaller one is malformed. The loop condition keeps
    // size - at from wrapping.
    if (length < 4 || length > size - at) break;
    // The strings follow the formatted part and end with two zero bytes.
    size_t strings = at + length, end = strings;
    while (end + 1 < size && (table[end] != 0 || table[end + 1] != 0)) end++;
    // Without the closing pair of zero bytes the structure is dropped whole; strings taken from
    // earlier structures stay in firmware.
    if (end + 1 >= size) break;
    const unsigned char *s = table + strings, *e = table + end;
    const unsigned char *part = table + at;
    // The length tests cover the highest byte used: part[5] needs 6 bytes, part[8] needs 9. Where
    // a type occurs more than once, the last structure's strings remain.
    if (type == 1 && length >= 6) {
      firmware->Vendor = SmbiosString(s, e, part[4]);
      firmware->Product = SmbiosString(s, e, part[5]);
      system = true;
    } else if (type == 2 && length >= 9) {
      firmware->BoardTag = SmbiosString(s, e, part[8]);
    } else if (type == 3 && length >= 9) {
      firmware->ChassisTag = SmbiosString(s, e, part[8]);
    } else if (type == 127) {
      break;  // the end of the table
    }
    // end is the first of the two closing zero bytes. With a formatted part of 27 bytes at offset
    // 0 and the strings "ACME" and "X1", end is 34 and the next structure starts at 36.
    at = end + 2;
  }
  return system;
}

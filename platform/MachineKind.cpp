#include "platform/MachineKind.h"

#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

EMachineKind CMachineKind::Kind() const {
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
  for (size_t i = 0; i < size && text.size() < 64; i++) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\0') break;
    text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  size_t first = text.find_first_not_of(' ');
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
    if (std::memcmp(vendor, known.vendor, 12) != 0) continue;
    kind->Hypervisor = known.name;
    kind->Virtual = known.what != EmulatingProgram;
    kind->Emulated = kind->Emulated || known.what != Hypervisor;
    return;
  }
  kind->Hypervisor = text.empty() ? std::string("?") : text;
  kind->Virtual = true;
}

void ReadProcessorSignatures(CMachineKind *kind) {
#if defined(__i386__) || defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & (1u << 31)) != 0) {
    __cpuid(0x40000000, eax, ebx, ecx, edx);
    char vendor[12];
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &ecx, 4);
    std::memcpy(vendor + 8, &edx, 4);
    ClassifyHypervisor(vendor, kind);
  }
  if (__get_cpuid(0x80000000, &eax, &ebx, &ecx, &edx) && eax >= 0x80000004) {
    unsigned brand[12];
    for (unsigned leaf = 0; leaf < 3; leaf++)
      __cpuid(0x80000002 + leaf, brand[leaf * 4], brand[leaf * 4 + 1], brand[leaf * 4 + 2],
              brand[leaf * 4 + 3]);
    std::string text = FirmwareText(reinterpret_cast<const char *>(brand), sizeof brand);
    if (text.compare(0, 12, "VirtualApple") == 0) {
      kind->Emulated = true;
      kind->AddSource("CPUID", "brand: " + text);
    }
  }
#else
  (void)kind;
#endif
}

void ClassifyNativeMachine(uint16_t nativeMachine, CMachineKind *kind) {
  const uint16_t kArm64 = 0xAA64;
  if (nativeMachine != kArm64) return;
  kind->Emulated = true;
  kind->AddSource("IsWow64Process2", "native machine ARM64");
}

namespace {

bool StartsWith(const std::string &text, const char *prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool EndsWith(const std::string &text, const char *suffix) {
  size_t length = std::strlen(suffix);
  return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

}  // namespace

void ClassifyFirmware(const CFirmwareIdentity &firmware, CMachineKind *kind) {
  const std::string &vendor = firmware.Vendor, &product = firmware.Product;
  const char *platform = nullptr;
  bool isVirtual = true;
  // Azure's and Oracle Cloud's machines say so in the chassis asset tag;
  // the others in the system's manufacturer or product.
  if (firmware.ChassisTag == "7783-7084-3265-9085-8269-3286-77") {
    platform = "Microsoft Azure";
  } else if (firmware.ChassisTag == "OracleCloud.com") {
    platform = "Oracle Cloud";
  } else if (vendor == "Amazon EC2") {
    platform = "Amazon EC2";
    isVirtual = !EndsWith(product, ".metal");  // a bare-metal instance
  } else if (vendor == "Google" || product == "Google Compute Engine") {
    platform = "Google Compute Engine";
  } else if (vendor == "Alibaba Cloud") {
    platform = "Alibaba Cloud";
  } else if (vendor == "Tencent Cloud") {
    platform = "Tencent Cloud";
  } else if (vendor == "DigitalOcean") {
    platform = "DigitalOcean";
  } else if (vendor == "Hetzner") {
    platform = "Hetzner Cloud";
  } else if (vendor == "Scaleway") {
    platform = "Scaleway";
  } else if (StartsWith(product, "OpenStack") || vendor == "OpenStack Foundation") {
    platform = "OpenStack";
  } else if (vendor == "Microsoft Corporation" && product == "Virtual Machine") {
    platform = "Microsoft Hyper-V";
  } else if (StartsWith(vendor, "VMware")) {
    platform = "VMware";
  } else if (vendor == "QEMU") {
    platform = "QEMU";
  } else if (vendor == "innotek GmbH" || product == "VirtualBox") {
    platform = "VirtualBox";
  } else if (vendor == "Xen") {
    platform = "Xen";
  } else if (StartsWith(vendor, "Parallels")) {
    platform = "Parallels";
  } else if (vendor == "Nutanix" && product == "AHV") {
    platform = "Nutanix AHV";
  } else if (vendor == "Bochs") {
    platform = "Bochs";
  } else if (vendor == "BHYVE") {
    platform = "bhyve";
  }
  if (platform == nullptr) return;
  kind->Platform = platform;
  if (isVirtual) kind->Virtual = true;
}

namespace {

// The index-th string (from 1) of a structure's strings, which lie in
// [strings, end) one after another, each ending in a zero byte.
std::string SmbiosString(const unsigned char *strings, const unsigned char *end, unsigned index) {
  if (index == 0) return std::string();
  const unsigned char *at = strings;
  for (unsigned i = 1; at < end; i++) {
    const unsigned char *stop = static_cast<const unsigned char *>(std::memchr(at, 0, end - at));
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
    if (length < 4 || length > size - at) break;
    // The strings follow the formatted part and end with two zero bytes.
    size_t strings = at + length, end = strings;
    while (end + 1 < size && (table[end] != 0 || table[end + 1] != 0)) end++;
    if (end + 1 >= size) break;
    const unsigned char *s = table + strings, *e = table + end;
    const unsigned char *part = table + at;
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
    at = end + 2;
  }
  return system;
}

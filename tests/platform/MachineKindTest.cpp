// What the processor's and the firmware's words say of the machine, from
// the bytes they come as; and what the real system says here.
#include "platform/MachineKind.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace {

std::string Vendor(const std::string &text) { return text + std::string(12 - text.size(), '\0'); }

}  // namespace

TEST(MachineKind, HypervisorSignatures) {
  struct Case {
    std::string vendor;
    const char *name;
    bool isVirtual, emulated;
  } cases[] = {
      {Vendor("KVMKVMKVM"), "KVM", true, false},
      {"Linux KVM Hv", "KVM", true, false},
      {"Microsoft Hv", "Microsoft Hyper-V", true, false},
      {"VMwareVMware", "VMware", true, false},
      {"XenVMMXenVMM", "Xen", true, false},
      {"bhyve bhyve ", "bhyve", true, false},
      {"VBoxVBoxVBox", "VirtualBox", true, false},
      {" lrpepyh  vr", "Parallels", true, false},
      {"TCGTCGTCGTCG", "QEMU (TCG)", true, true},  // the whole machine emulated
      {"MicrosoftXTA", "Microsoft x86 emulation on ARM64", false, true},
      {"NewVisor 1.0", "NewVisor 1.0", true, false},  // one nobody knows yet
      {std::string("Bad\x1B[2J\n\x01\xFF\0\0\0", 12), "Bad?[2J???", true, false},
      {std::string(12, '\0'), "?", true, false},
  };
  for (const Case &c : cases) {
    CMachineKind kind;
    ClassifyHypervisor(c.vendor.data(), &kind);
    EXPECT_EQ(c.name, kind.Hypervisor) << c.vendor;
    EXPECT_EQ(c.isVirtual, kind.Virtual) << c.vendor;
    EXPECT_EQ(c.emulated, kind.Emulated) << c.vendor;
    ASSERT_EQ(1u, kind.Sources.size());
    EXPECT_EQ("CPUID", kind.Sources[0].first);
    for (char ch : kind.Sources[0].second)
      EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "unprintable byte in " << kind.Sources[0].second;
  }
}

TEST(MachineKind, FirmwareWords) {
  struct Case {
    CFirmwareIdentity firmware;
    const char *platform;
    bool isVirtual;
  } cases[] = {
      {{"Amazon EC2", "m5.large", "", "Amazon EC2"}, "Amazon EC2", true},
      {{"Amazon EC2", "m5.metal", "", ""}, "Amazon EC2", false},  // bare metal
      {{"Google", "Google Compute Engine", "", ""}, "Google Compute Engine", true},
      {{"Microsoft Corporation", "Virtual Machine", "None", "7783-7084-3265-9085-8269-3286-77"},
       "Microsoft Azure",
       true},
      {{"Microsoft Corporation", "Virtual Machine", "None", "1234"}, "Microsoft Hyper-V", true},
      {{"QEMU", "Standard PC (Q35 + ICH9, 2009)", "", ""}, "QEMU", true},
      {{"QEMU", "Standard PC (i440FX + PIIX, 1996)", "", "OracleCloud.com"}, "Oracle Cloud", true},
      {{"VMware, Inc.", "VMware7,1", "", "No Asset Tag"}, "VMware", true},
      {{"innotek GmbH", "VirtualBox", "", ""}, "VirtualBox", true},
      {{"OpenStack Foundation", "OpenStack Nova", "", ""}, "OpenStack", true},
      {{"Dell Inc.", "PowerEdge R740", "", ""}, "", false},
      {{"LENOVO", "20XW0055GE", "Not Available", ""}, "", false},
      {{"", "", "", ""}, "", false},
      // Look-alikes are not the platform.
      {{"Amazon EC2 ", "", "", ""}, "", false},
      {{"Googl", "Google Compute Engine ", "", ""}, "", false},
  };
  for (const Case &c : cases) {
    CMachineKind kind;
    ClassifyFirmware(c.firmware, &kind);
    EXPECT_EQ(c.platform, kind.Platform) << c.firmware.Vendor << " / " << c.firmware.Product;
    EXPECT_EQ(c.isVirtual, kind.Virtual) << c.firmware.Vendor << " / " << c.firmware.Product;
  }
}

namespace {

// An SMBIOS structure: type, formatted part after the 4-byte header, strings.
std::string Structure(unsigned char type, const std::string &formatted,
                      const std::vector<std::string> &strings) {
  std::string s;
  s += static_cast<char>(type);
  s += static_cast<char>(4 + formatted.size());
  s += std::string("\x34\x12", 2);  // handle
  s += formatted;
  for (const std::string &text : strings) s += text + '\0';
  if (strings.empty()) s += '\0';
  return s + '\0';
}

// The formatted part of a type 1 structure: manufacturer and product are
// strings 1 and 2.
std::string SystemPart() { return std::string("\x01\x02\x00\x00", 4) + std::string(20, '\0'); }
std::string TagPart() { return std::string("\x01\x00\x00\x00\x02", 5); }  // asset tag at 8

bool Read(const std::string &table, CFirmwareIdentity *firmware) {
  return ReadSmbiosIdentity(reinterpret_cast<const unsigned char *>(table.data()), table.size(),
                            firmware);
}

}  // namespace

TEST(MachineKind, SmbiosTable) {
  std::string table = Structure(0, std::string(14, '\0'), {"BIOS vendor", "1.0"}) +
                      Structure(1, SystemPart(), {"Microsoft Corporation", "Virtual Machine"}) +
                      Structure(2, TagPart(), {"board", "None"}) +
                      Structure(3, TagPart(), {"x", "7783-7084-3265-9085-8269-3286-77"}) +
                      Structure(127, "", {});
  CFirmwareIdentity firmware;
  ASSERT_TRUE(Read(table, &firmware));
  EXPECT_EQ("Microsoft Corporation", firmware.Vendor);
  EXPECT_EQ("Virtual Machine", firmware.Product);
  EXPECT_EQ("None", firmware.BoardTag);
  EXPECT_EQ("7783-7084-3265-9085-8269-3286-77", firmware.ChassisTag);
  CMachineKind kind;
  ClassifyFirmware(firmware, &kind);
  EXPECT_EQ("Microsoft Azure", kind.Platform);

  // Every cut of the table reads without reading past it; a cut before the
  // system structure's end finds none.
  size_t systemEnd =
      Structure(0, std::string(14, '\0'), {"BIOS vendor", "1.0"}).size() +
      Structure(1, SystemPart(), {"Microsoft Corporation", "Virtual Machine"}).size();
  for (size_t cut = 0; cut < table.size(); cut++) {
    std::vector<unsigned char> exact(table.begin(), table.begin() + cut);
    CFirmwareIdentity part;
    bool found = ReadSmbiosIdentity(exact.data(), exact.size(), &part);
    EXPECT_EQ(cut >= systemEnd, found) << "cut at " << cut;
  }
}

TEST(MachineKind, HostileSmbiosTables) {
  std::string system = Structure(1, SystemPart(), {"QEMU", "Standard PC"});
  struct Case {
    const char *what;
    std::string table;
    bool found;
    const char *vendor;
  } cases[] = {
      {"a length below the header", std::string("\x01\x02\x00\x00\x00\x00", 6) + system, false, ""},
      {"a length past the end", std::string("\x01\xFF\x00\x00", 4) + std::string(40, 'A'), false,
       ""},
      {"string indexes with no strings", Structure(1, SystemPart(), {}), true, ""},
      {"a string index past the strings", Structure(1, std::string("\x07\x09", 2), {"one"}), true,
       ""},
      {"a short system structure", Structure(1, std::string("\x01", 1), {"QEMU"}), false, ""},
      {"strings without their end", system.substr(0, system.size() - 2), false, ""},
      {"control bytes in a string", Structure(1, SystemPart(), {"Q\x1B[0mEMU\x7F", "p"}), true,
       "Q?[0mEMU?"},
      {"a string of 100,000 bytes", Structure(1, SystemPart(), {std::string(100000, 'V'), "p"}),
       true, nullptr},
      {"the table's end before the system", Structure(127, "", {}) + system, false, ""},
  };
  for (const Case &c : cases) {
    CFirmwareIdentity firmware;
    EXPECT_EQ(c.found, Read(c.table, &firmware)) << c.what;
    if (c.vendor != nullptr) {
      EXPECT_EQ(c.vendor, firmware.Vendor) << c.what;
    }
    EXPECT_LE(firmware.Vendor.size(), 64u) << c.what;
  }
  // A table of a hundred thousand small structures is read in one pass.
  std::string many;
  for (int i = 0; i < 100000; i++) many += Structure(200, "", {});
  many += system;
  CFirmwareIdentity firmware;
  ASSERT_TRUE(Read(many, &firmware));
  EXPECT_EQ("QEMU", firmware.Vendor);
}

TEST(MachineKind, NativeMachineAndPrecedence) {
  struct Case {
    uint16_t native;
    bool emulated;
  } cases[] = {{0xAA64, true}, {0x8664, false}, {0x014C, false}, {0, false}};
  for (const Case &c : cases) {
    CMachineKind kind;
    ClassifyNativeMachine(c.native, &kind);
    EXPECT_EQ(c.emulated, kind.Emulated) << std::hex << c.native;
  }
  CMachineKind kind;
  EXPECT_EQ(MachinePhysical, kind.Kind());
  kind.Container = true;
  EXPECT_EQ(MachineContainer, kind.Kind());
  kind.Virtual = true;
  EXPECT_EQ(MachineVirtual, kind.Kind());
  kind.Emulated = true;
  EXPECT_EQ(MachineEmulated, kind.Kind());
  EXPECT_STREQ("emulated", MachineKindName(kind.Kind()));
}

#ifndef _WIN32
namespace {

#if defined(__i386__) || defined(__x86_64__)
bool CpuFlag(const std::string &flag) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 5, "flags") == 0)
      return (line + " ").find(" " + flag + " ") != std::string::npos;
  return false;
}
#endif

}  // namespace

// The kernel says whether a hypervisor runs this machine: the real probe
// agrees, and names it.
TEST(MachineKind, RealProbeAgreesWithTheKernel) {
  CMachineKind kind;
  CPlatform::Default()->GetMachineKind(&kind);
#if defined(__i386__) || defined(__x86_64__)
  bool guest = CpuFlag("hypervisor");
  EXPECT_EQ(guest, kind.Virtual || kind.Emulated);
  if (guest) {
    EXPECT_FALSE(kind.Hypervisor.empty());
    EXPECT_EQ(MachineVirtual, kind.Kind());
  }
#endif
  for (const auto &source : kind.Sources) EXPECT_FALSE(source.first.empty());
}
#endif

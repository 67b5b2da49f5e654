// What the processor's and the firmware's words say of the machine, from
// the bytes they come as; and what the real system says here.
#include "platform/MachineKind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace {

// Readings of a processor whose CPUID leaf 1 says a hypervisor runs it, and
// whose leaf 0x40000000 holds vendor (12 bytes, zero-padded).
CMachineReadings Hypervisor(const std::string &vendor) {
  CMachineReadings readings;
  readings.Cpuid.Leaf1 = true;
  // Bit 31 of ECX is the hypervisor-present bit. The row that clears it again expects a physical
  // machine although the vendor leaf is still filled.
  readings.Cpuid.Leaf1Ecx = 1u << 31;
  readings.Cpuid.HypervisorLeaf = true;
  // The padding brings a shorter vendor up to the 12 bytes that memcpy takes: "KVMKVMKVM" has 9
  // and gets 3 zeros. The min keeps the unsigned subtraction from wrapping when a vendor is longer
  // than 12, in which case only its first 12 bytes are copied.
  std::string bytes = vendor + std::string(12 - std::min<size_t>(vendor.size(), 12), '\0');
  std::memcpy(readings.Cpuid.HypervisorVendor, bytes.data(), 12);
  return readings;
}

// Leaf 1 counts as read but no hypervisor bit is set here, so a verdict other than physical has to
// come from the brand text alone.
CMachineReadings Brand(const std::string &brand) {
  CMachineReadings readings;
  readings.Cpuid.Leaf1 = true;
  readings.Cpuid.Brand = brand;
  return readings;
}

// Stands for a line of /proc/cpuinfo that belongs to another architecture than the build's. The
// value is passed on raw, since the rows check how it is shown: a tab becomes "?", and 300 letters
// are cut to 64.
CMachineReadings ForeignCpu(const char *key, const std::string &value) {
  CMachineReadings readings;
  readings.ForeignCpuKey = key;
  readings.ForeignCpuValue = value;
  return readings;
}

// The vendor is entered twice, once as the identity to classify and once as the source to report.
// The product appears only in the identity, which is why "m5.metal" can change the verdict while
// the reported source stays "Amazon EC2".
CMachineReadings Firmware(const char *vendor, const char *product) {
  CMachineReadings readings;
  readings.Firmware.Vendor = vendor;
  readings.Firmware.Product = product;
  readings.FirmwareSources.emplace_back("/sys/class/dmi/id/sys_vendor", vendor);
  return readings;
}

// A marker is reported under its own path with an empty detail, while a manager is reported under
// /run/systemd/container with its name as the detail. Either one is enough for a container
// verdict.
CMachineReadings Markers(std::vector<std::string> markers, const char *manager) {
  CMachineReadings readings;
  readings.ContainerMarkers = markers;
  readings.ContainerManager = manager;
  return readings;
}

// The machine numbers are those of the PE format: 0xAA64 is ARM64 and 0x8664 is x86-64. Only the
// first yields a verdict and a source in the table.
CMachineReadings Native(uint16_t machine) {
  CMachineReadings readings;
  readings.NativeMachine = machine;
  return readings;
}

// Every reading at once: precedence decides.
CMachineReadings Everything() {
  CMachineReadings readings = Hypervisor("KVMKVMKVM");
  // An x86 hypervisor leaf beside an ARM cpuinfo key, plus a container marker. The table expects
  // "emulated" to outrank both virtual and container, yet the hypervisor's name and all three
  // sources are still kept.
  readings.ForeignCpuKey = "CPU implementer";
  readings.ForeignCpuValue = "0x41";
  readings.ContainerMarkers = {"/.dockerenv"};
  return readings;
}

}  // namespace

// Rows of readings, as the systems hand them over, and what is made of them.
TEST(MachineKind, ReadingsToVerdicts) {
  struct Case {
    const char *what;
    CMachineReadings readings;
    EMachineKind kind;
    const char *hypervisor, *platform;
    std::vector<std::string> sources;  // each source's name, then its detail
  } cases[] = {
      {"nothing read", CMachineReadings(), MachinePhysical, "", "", {}},
      {"a known hypervisor",
       Hypervisor("VBoxVBoxVBox"),
       MachineVirtual,
       "VirtualBox",
       "",
       {"CPUID", "leaf 0x40000000: VBoxVBoxVBox"}},
      {"a machine emulated whole",
       Hypervisor("TCGTCGTCGTCG"),
       MachineEmulated,
       "QEMU (TCG)",
       "",
       {"CPUID", "leaf 0x40000000: TCGTCGTCGTCG"}},
      {"an emulator of this program alone",
       Hypervisor("MicrosoftXTA"),
       MachineEmulated,
       "Microsoft x86 emulation on ARM64",
       "",
       {"CPUID", "leaf 0x40000000: MicrosoftXTA"}},
      {"a hypervisor nobody knows yet",
       Hypervisor("NewVisor 1.0"),
       MachineVirtual,
       "NewVisor 1.0",
       "",
       {"CPUID", "leaf 0x40000000: NewVisor 1.0"}},
      {"a look-alike of a known one",
       Hypervisor(std::string("KVMKVMKVM\0\0X", 12)),
       MachineVirtual,
       "KVMKVMKVM",
       "",
       {"CPUID", "leaf 0x40000000: KVMKVMKVM"}},
      {"terminal controls in the vendor",
       Hypervisor(std::string("Bad\x1B[2J\n\x01\xFF", 10)),
       MachineVirtual,
       "Bad?[2J???",
       "",
       {"CPUID", "leaf 0x40000000: Bad?[2J???"}},
      {"a vendor of zero bytes",
       Hypervisor(""),
       MachineVirtual,
       "?",
       "",
       {"CPUID", "leaf 0x40000000: ?"}},
      {"a hypervisor leaf without leaf 1's bit",
       [] {
         // The vendor leaf stays filled while the bit is cleared, so the row shows that the bit
         // decides: the leaf alone gives no verdict, no name and no source.
         CMachineReadings readings = Hypervisor("KVMKVMKVM");
         readings.Cpuid.Leaf1Ecx = 0;
         return readings;
       }(),
       MachinePhysical,
       "",
       "",
       {}},
      {"Rosetta's brand",
       Brand("VirtualApple @ 2.50GHz processor\0\0\0"),
       MachineEmulated,
       "",
       "",
       {"CPUID", "brand: VirtualApple @ 2.50GHz processor"}},
      {"a brand that only mentions it", Brand(" Virtual Apple"), MachinePhysical, "", "", {}},
      {"an ARM kernel under an x86 build",
       ForeignCpu("CPU implementer", "\t: 0x41"),
       MachineEmulated,
       "",
       "",
       {"/proc/cpuinfo", "CPU implementer ?: 0x41"}},
      {"an x86 kernel under an ARM build",
       ForeignCpu("vendor_id", std::string(300, 'G')),
       MachineEmulated,
       "",
       "",
       {"/proc/cpuinfo", "vendor_id " + std::string(64, 'G')}},
      {"a cloud's firmware",
       Firmware("Amazon EC2", "m5.large"),
       MachineVirtual,
       "",
       "Amazon EC2",
       {"/sys/class/dmi/id/sys_vendor", "Amazon EC2"}},
      {"a bare-metal instance",
       Firmware("Amazon EC2", "m5.metal"),
       MachinePhysical,
       "",
       "Amazon EC2",
       {"/sys/class/dmi/id/sys_vendor", "Amazon EC2"}},
      {"firmware nobody knows",
       Firmware("Dell Inc.", "PowerEdge R740"),
       MachinePhysical,
       "",
       "",
       {"/sys/class/dmi/id/sys_vendor", "Dell Inc."}},
      {"Docker's marker",
       Markers({"/.dockerenv"}, ""),
       MachineContainer,
       "",
       "",
       {"/.dockerenv", ""}},
      {"systemd's manager file",
       Markers({}, "podman"),
       MachineContainer,
       "",
       "",
       {"/run/systemd/container", "podman"}},
      {"an ARM64 machine under an x86 program",
       Native(0xAA64),
       MachineEmulated,
       "",
       "",
       {"IsWow64Process2", "native machine ARM64"}},
      {"an x86-64 machine", Native(0x8664), MachinePhysical, "", "", {}},
      {"everything at once",
       Everything(),
       MachineEmulated,
       "KVM",
       "",
       {"CPUID", "leaf 0x40000000: KVMKVMKVM", "/proc/cpuinfo", "CPU implementer 0x41",
        "/.dockerenv", ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CMachineKind kind;
    kind.Platform = "left over";  // the verdicts start afresh
    JudgeMachine(c.readings, &kind);
    EXPECT_EQ(c.kind, kind.Kind());
    EXPECT_EQ(c.hypervisor, kind.Hypervisor);
    EXPECT_EQ(c.platform, kind.Platform);
    std::vector<std::string> sources;
    // The pairs are flattened so that one comparison covers the names, the details, their order
    // and their number. The row with everything at once expects six strings from three sources,
    // CPUID first and the marker last with an empty detail.
    for (const auto &source : kind.Sources) {
      sources.push_back(source.first);
      sources.push_back(source.second);
    }
    EXPECT_EQ(c.sources, sources);
  }
  EXPECT_STREQ("emulated", MachineKindName(MachineEmulated));
}

// What the layout's reading makes of the machine, and what the machine's
// kind makes of each value.
TEST(MachineKind, LayoutAndValues) {
  // Causes are collected only once Read is set, so a system that has no such reading is not held
  // to be unverified.
  CLayoutReading layout;
  EXPECT_TRUE(UnverifiedCauses(layout).empty());  // a system without the reading
  layout.Read = true;
  layout.UidMapRead = true;
  layout.UidMap = "0 0 4294967295";
  layout.DevType = "devtmpfs";
  EXPECT_TRUE(UnverifiedCauses(layout).empty());
  // The UID map is compared as a whole: one trailing blank is enough to make it differ from the
  // identity map. The type of /dev is treated the same way, so "devtmpfs2" does not pass for
  // "devtmpfs".
  layout.UidMap = "0 0 4294967295 ";  // a look-alike
  layout.DevType = "devtmpfs2";
  // Both causes are reported, not just the first, and the user namespace comes before /dev because
  // the vectors are compared in order.
  EXPECT_EQ((std::vector<EUnverifiedCause>{UnverifiedUserNamespace, UnverifiedDevNotDevtmpfs}),
            UnverifiedCauses(layout));

  // Each row gives the machine's flags, the kind of value and how it was read, then the expected
  // judgement. An absent value stays absent whatever the flags say. For a processor value,
  // emulated outranks virtual. An unverified layout lowers a volume in either case, but a
  // processor value only when it came from a file, since CPUID does not pass through the file
  // system.
  struct Case {
    const char *what;
    bool isVirtual, emulated, unverified;
    ESealedValue value;
    EValueStability read;
    bool fromFile;
    EValueStability judged;
    bool container;
  } cases[] = {
      {"a physical machine's volume", false, false, false, SealedVolume, ValueStable, false,
       ValueStable, false},
      {"an overlay's volume", false, false, false, SealedVolume, ValueUnstable, false,
       ValueUnstable, true},
      {"a virtual machine's volume", true, false, false, SealedVolume, ValueStable, false,
       ValueStable, false},
      {"a virtual machine's processor", true, false, false, SealedProcessor, ValueStable, false,
       ValueHostDependent, false},
      {"an emulated virtual processor", true, true, false, SealedProcessor, ValueStable, false,
       ValueEmulated, false},
      {"an unverified layout's volume", false, false, true, SealedVolume, ValueStable, false,
       ValueUnverified, false},
      {"an unverified layout's CPUID", true, false, true, SealedProcessor, ValueStable, false,
       ValueHostDependent, false},
      {"an unverified layout's /proc/cpuinfo", false, false, true, SealedProcessor, ValueStable,
       true, ValueUnverified, false},
      {"a value not read", true, true, true, SealedProcessor, ValueAbsent, true, ValueAbsent,
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CMachineKind kind;
    kind.Virtual = c.isVirtual;
    kind.Emulated = c.emulated;
    if (c.unverified) kind.Unverified = {UnverifiedDevNotDevtmpfs};
    // JudgeValue also writes to the kind it is given: an unstable volume, as an overlay has, marks
    // the machine as a container. The kind is therefore built anew for each row, or one row's mark
    // would carry over to the next.
    EXPECT_EQ(c.judged, JudgeValue(c.value, c.read, c.fromFile, &kind));
    EXPECT_EQ(c.container, kind.Container);
  }
  // Without the first argument there is no value, whatever the other two say. With it, either of
  // the others is enough for a stable value, and neither leaves it unstable.
  EXPECT_EQ(ValueStable, FsidStability(true, true, false));
  EXPECT_EQ(ValueStable, FsidStability(true, false, true));  // btrfs
  EXPECT_EQ(ValueUnstable, FsidStability(true, false, false));
  EXPECT_EQ(ValueAbsent, FsidStability(false, true, true));
}

TEST(MachineKind, FirmwareWords) {
  // The identity lists vendor, product, board tag and chassis tag in that order. The chassis tag
  // can refine what the first two say: the same Microsoft vendor and product give Azure with the
  // long tag and Hyper-V with "1234", and a QEMU machine tagged "OracleCloud.com" becomes Oracle
  // Cloud.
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
    // Platform and Virtual are checked apart because a name does not imply a guest: "m5.metal" is
    // named Amazon EC2 but is not virtual.
    EXPECT_EQ(c.isVirtual, kind.Virtual) << c.firmware.Vendor << " / " << c.firmware.Product;
  }
}

namespace {

// An SMBIOS structure: type, formatted part after the 4-byte header, strings.
std::string Structure(unsigned char type, const std::string &formatted,
                      const std::vector<std::string> &strings) {
  std::string s;
  s += static_cast<char>(type);
  // The length counts the header and the formatted part but not the strings, so a reader has to
  // find the next structure by scanning for the double zero after them.
  s += static_cast<char>(4 + formatted.size());
  s += std::string("\x34\x12", 2);  // handle
  s += formatted;
  for (const std::string &text : strings) s += text + '\0';
  // The string set ends in two zeros even when it is empty. Structure(127, "", {}) is thus six
  // bytes: type, length 4, two handle bytes and two zeros.
  if (strings.empty()) s += '\0';
  return s + '\0';
}

// The formatted part of a type 1 structure: manufacturer and product are
// strings 1 and 2.
std::string SystemPart() { return std::string("\x01\x02\x00\x00", 4) + std::string(20, '\0'); }
// The first byte names string 1, and the fifth, at offset 4 + 4 = 8, names string 2 as the tag. In
// the table below that selects "None" for the board and the long number for the chassis.
std::string TagPart() { return std::string("\x01\x00\x00\x00\x02", 5); }  // asset tag at 8

bool Read(const std::string &table, CFirmwareIdentity *firmware) {
  return ReadSmbiosIdentity(reinterpret_cast<const unsigned char *>(table.data()), table.size(),
                            firmware);
}

}  // namespace

TEST(MachineKind, SmbiosTable) {
  // Types 0, 1, 2 and 3 are BIOS, system, board and chassis, and 127 ends the table. Vendor and
  // product come from type 1, the two tags from types 2 and 3.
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
  // The identity just read goes straight into the classifier, which shows that the chassis tag
  // survives the reading intact: without it the platform would be Hyper-V.
  CMachineKind kind;
  ClassifyFirmware(firmware, &kind);
  EXPECT_EQ("Microsoft Azure", kind.Platform);

  // Every cut of the table reads without reading past it; a cut before the
  // system structure's end finds none.
  size_t systemEnd =
      Structure(0, std::string(14, '\0'), {"BIOS vendor", "1.0"}).size() +
      Structure(1, SystemPart(), {"Microsoft Corporation", "Virtual Machine"}).size();
  // The first structure takes 35 bytes and the second 67, so cuts 0 to 101 must find nothing and
  // cuts from 102 on must succeed, even where the board or chassis is missing.
  for (size_t cut = 0; cut < table.size(); cut++) {
    // The copy has exactly the cut's size, so a read past the end leaves the allocation, where a
    // memory checker can notice it, instead of landing in the rest of the table.
    std::vector<unsigned char> exact(table.begin(), table.begin() + cut);
    CFirmwareIdentity part;
    bool found = ReadSmbiosIdentity(exact.data(), exact.size(), &part);
    EXPECT_EQ(cut >= systemEnd, found) << "cut at " << cut;
  }
}

TEST(MachineKind, HostileSmbiosTables) {
  // A well-formed structure that two rows place behind a bad length or an end marker. Those rows
  // expect nothing found, so the walk must stop there and not look for a later structure.
  std::string system = Structure(1, SystemPart(), {"QEMU", "Standard PC"});
  struct Case {
    const char *what;
    std::string table;
    bool found;
    // Null means the text is not compared, as for the 100,000-byte string, where only the 64-byte
    // bound below is checked. Bad string indexes give an empty vendor and still count as found,
    // while a structure too short for its fields does not.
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
  // Each filler is six bytes, so the system structure starts 600,000 bytes in and must still be
  // reached.
  for (int i = 0; i < 100000; i++) many += Structure(200, "", {});
  many += system;
  CFirmwareIdentity firmware;
  ASSERT_TRUE(Read(many, &firmware));
  EXPECT_EQ("QEMU", firmware.Vendor);
}

#ifndef _WIN32
namespace {

#if defined(__i386__) || defined(__x86_64__)
// Blanks around the flag make it match as a whole word, and the one added to the line lets the
// last flag match too. The first "flags" line decides, and no such line means false.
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
  // Either flag will do, because an emulator can announce itself through the same hypervisor bit.
  EXPECT_EQ(guest, kind.Virtual || kind.Emulated);
  if (guest) {
    EXPECT_FALSE(kind.Hypervisor.empty());
    EXPECT_EQ(MachineVirtual, kind.Kind());
  }
#endif
  // Only the name is required: a marker file such as /.dockerenv is reported with an empty detail.
  for (const auto &source : kind.Sources) EXPECT_FALSE(source.first.empty());
}
#endif

TEST(MachineKind, VolumeSerialFollowsTheKernelWhereTheFilesDisagree) {
  struct Case {
    const char *what;
    uint32_t file;
    EValueStability read;
    bool kernelRead;
    uint32_t kernel;
    // The kernel's serial wins wherever it was read. If it equals the file's, the stability stays
    // as read, even when unstable. If not, the kernel's value is sealed and judged unverified:
    // file 0x1234ABCD against kernel 0xDEADBEEF seals 0xDEADBEEF.
    uint32_t sealed;
    EValueStability judged;
    bool contradicted;
  };
  const Case cases[] = {
      {"no kernel reading", 0x1234ABCD, ValueStable, false, 0, 0x1234ABCD, ValueStable, false},
      {"the kernel agrees", 0x1234ABCD, ValueStable, true, 0x1234ABCD, 0x1234ABCD, ValueStable,
       false},
      {"a planted link", 0x1234ABCD, ValueStable, true, 0xDEADBEEF, 0xDEADBEEF, ValueUnverified,
       true},
      {"an unstable volume the kernel agrees with", 7, ValueUnstable, true, 7, 7, ValueUnstable,
       false},
      {"an unstable volume the kernel contradicts", 7, ValueUnstable, true, 0, 0, ValueUnverified,
       true},
      {"the kernel's zero is a reading too", 0xFFFFFFFF, ValueStable, true, 0, 0, ValueUnverified,
       true},
      // A kernel value with no kernel reading is no reading.
      {"a value with no reading", 5, ValueStable, false, 9, 5, ValueStable, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Whether the kernel was read is passed apart from its value, because 0 is a valid serial: 7
    // against a kernel 0 is a contradiction, while 5 against an unread 9 stays 5.
    CVolumeSerialVerdict verdict = JudgeVolumeSerial(c.file, c.read, c.kernelRead, c.kernel);
    EXPECT_EQ(c.sealed, verdict.Sealed);
    EXPECT_EQ(c.judged, verdict.Stability);
    EXPECT_EQ(c.contradicted, verdict.Contradicted);
  }
}

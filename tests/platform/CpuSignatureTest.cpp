/*
 * Checks how processor identification words become the type, level and revision in SystemInfo.
 * Signature() packs x86 fields into one word for DecodeX86Signature to take apart, and a second
 * table feeds raw ARM64 register values to the decoder and to the text form. On x86 builds the
 * last test uses no table: it reads family, model and stepping from /proc/cpuinfo and expects the
 * default platform to report the same figures.
 */
#include "platform/CpuSignature.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Nothing is masked, so an argument wider than its field would spill into the next one.
// Signature(6, 7, 1, 0, 0xA) gives 0xA0671.
uint32_t Signature(uint32_t family, uint32_t model, uint32_t stepping, uint32_t extFamily = 0,
                   uint32_t extModel = 0) {
  return extFamily << 20 | extModel << 16 | family << 8 | model << 4 | stepping;
}

}  // namespace

TEST(CpuSignature, DecodeTable) {
  struct Case {
    uint32_t eax;
    uint32_t type;
    uint16_t level;
    // Model goes in the high byte, stepping in the low one: extended model 0xA, model 7 and
    // stepping 1 make 0xA701. The extended family is added to family 0xF, so 0xF + 8 is level
    // 0x17.
    uint16_t revision;
  } cases[] = {
      {Signature(6, 0x7, 1, 0, 0xA), 586, 6, 0xA701},         // family 6, model A7, stepping 1
      {Signature(0xF, 0x1, 0, 0x8, 0x0), 586, 0x17, 0x0100},  // AMD Zen: family 17h
      {Signature(0xF, 0x2, 9, 0, 0), 586, 0xF, 0x0209},       // Pentium 4
      {Signature(5, 0x2, 0xC), 586, 5, 0x020C},               // Pentium: no extended model
      {Signature(4, 0x8, 0x1), 486, 4, 0x0801},
      {Signature(3, 0x0, 0x0), 386, 3, 0x0000},
      {Signature(5, 0x2, 0xC, 0, 0x3), 586, 5, 0x020C},  // extended model ignored
  };
  for (const Case &c : cases) {
    SystemInfo info = {};
    DecodeX86Signature(c.eax, &info);
    EXPECT_EQ(c.type, info.dwProcessorType) << std::hex << c.eax;
    EXPECT_EQ(c.level, info.wProcessorLevel) << std::hex << c.eax;
    EXPECT_EQ(c.revision, info.wProcessorRevision) << std::hex << c.eax;
  }
}

// The figures of an ARM64 Main ID Register and what --probe shows of it.
TEST(CpuSignature, ArmMidrTable) {
  struct Case {
    uint64_t midr;
    // Variant in the high byte, patch in the low: 0x413FD0C1 has 3 in bits 20-23 and 1 in bits
    // 0-3, hence 0x0301 and r3p1.
    uint16_t revision;
    const char *shown;
  } cases[] = {
      {0x413FD0C1, 0x0301, "0x413FD0C1 (implementer 0x41, part 0xD0C, r3p1)"},  // Neoverse N1
      {0x610F0000, 0x0000, "0x610F0000 (implementer 0x61, part 0x000, r0p0)"},  // Apple
      {0xFFFFFFFF, 0x0F0F, "0xFFFFFFFF (implementer 0xFF, part 0xFFF, r15p15)"},
      {0xABCDEF00413FD0C1, 0x0301, "0x413FD0C1 (implementer 0x41, part 0xD0C, r3p1)"},  // RES0 set
  };
  for (const Case &c : cases) {
    SystemInfo info = {1, 1, 1};
    DecodeArmMidr(c.midr, &info);
    EXPECT_EQ(0u, info.dwProcessorType);
    EXPECT_EQ(8, info.wProcessorLevel);
    EXPECT_EQ(c.revision, info.wProcessorRevision) << std::hex << c.midr;
    EXPECT_EQ(c.shown, DescribeArmMidr(c.midr));
  }
}

#if defined(__i386__) || defined(__x86_64__)
// The real platform agrees with what the kernel shows of this processor.
TEST(CpuSignature, RealProcessorMatchesProcCpuinfo) {
  std::ifstream in("/proc/cpuinfo");
  if (!in) GTEST_SKIP() << "no /proc/cpuinfo";
  long family = -1, model = -1, stepping = -1;
  std::string line;
  while (std::getline(in, line) && (family < 0 || model < 0 || stepping < 0)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The whole key is compared once its trailing blanks are trimmed, so "model name" is not taken
    // for "model".
    std::string key = line.substr(0, colon);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    long value = std::strtol(line.c_str() + colon + 1, nullptr, 10);
    if (key == "cpu family") family = value;
    if (key == "model") model = value;
    if (key == "stepping") stepping = value;
  }
  if (family < 0 || model < 0 || stepping < 0) GTEST_SKIP() << "incomplete /proc/cpuinfo";
  SystemInfo info = {};
  CPlatform::Default()->GetSystemInfo(&info);
  EXPECT_EQ(family, info.wProcessorLevel);
  EXPECT_EQ((model << 8) + stepping, info.wProcessorRevision);
  EXPECT_EQ(family >= 5 ? 586u : family == 4 ? 486u : 386u, info.dwProcessorType);

  OSVersionInfo version = {};
  // The size is set before the call, as the Win32 function of this name requires.
  version.dwOSVersionInfoSize = sizeof version;
  ASSERT_TRUE(CPlatform::Default()->GetVersionExA(&version));
  EXPECT_EQ(static_cast<uint32_t>(CPlatform::PlatformWin32NT), version.dwPlatformId);
}
#endif

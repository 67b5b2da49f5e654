/*
 * Collects raw CPUID answers and turns processor signatures into the type, level and revision of a
 * SystemInfo. Only the CPUID reading depends on the processor the build is for; the x86 and ARM
 * decoders are plain bit arithmetic on a value passed in. Both ARM functions take their fields
 * from the same split of the register, so the text shown agrees with the figures decoded.
 */
#include "platform/CpuSignature.h"

#include <cstdio>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

void ReadCpuid(CCpuidReading *reading) {
#if defined(__i386__) || defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return;
  reading->Leaf1 = true;
  reading->Leaf1Eax = eax;
  reading->Leaf1Ecx = ecx;
  if ((ecx & (1u << 31)) != 0) {
    // __get_cpuid would refuse this leaf, which lies far above the basic range it checks, so the
    // bare instruction is used once ECX bit 31 is seen.
    __cpuid(0x40000000, eax, ebx, ecx, edx);
    reading->HypervisorLeaf = true;
    std::memcpy(reading->HypervisorVendor, &ebx, 4);
    std::memcpy(reading->HypervisorVendor + 4, &ecx, 4);
    std::memcpy(reading->HypervisorVendor + 8, &edx, 4);
  }
  // EAX of leaf 0x80000000 is the highest extended leaf, so at 0x80000004 or above the three brand
  // leaves exist.
  if (__get_cpuid(0x80000000, &eax, &ebx, &ecx, &edx) && eax >= 0x80000004) {
    unsigned brand[12];
    for (unsigned leaf = 0; leaf < 3; leaf++)
      __cpuid(0x80000002 + leaf, brand[leaf * 4], brand[leaf * 4 + 1], brand[leaf * 4 + 2],
              brand[leaf * 4 + 3]);
    reading->Brand.assign(reinterpret_cast<const char *>(brand), sizeof brand);
  }
#else
  (void)reading;
#endif
}

void DecodeX86Signature(uint32_t eax, SystemInfo *info) {
  uint32_t stepping = eax & 0xF;
  uint32_t model = (eax >> 4) & 0xF;
  uint32_t family = (eax >> 8) & 0xF;
  uint32_t extendedModel = (eax >> 16) & 0xF;
  uint32_t extendedFamily = (eax >> 20) & 0xFF;

  // Both tests use the raw family, not the display one. A signature of 0x00A20F12 has family 0xF,
  // extended family 0xA, model 1, extended model 2 and stepping 2: level 25, revision 0x2102, type
  // 586.
  uint32_t displayFamily = family == 0xF ? family + extendedFamily : family;
  uint32_t displayModel = family == 0x6 || family == 0xF ? (extendedModel << 4) + model : model;

  if (displayFamily <= 3)
    info->dwProcessorType = 386;
  else if (displayFamily == 4)
    info->dwProcessorType = 486;
  else
    info->dwProcessorType = 586;
  info->wProcessorLevel = static_cast<uint16_t>(displayFamily);
  info->wProcessorRevision = static_cast<uint16_t>((displayModel << 8) + stepping);
}

namespace {

// The fields of a Main ID Register that the figures are made of.
struct CMidrFields {
  unsigned long Implementer, Variant, Part, Revision;
};

CMidrFields SplitMidr(uint64_t midr) {
  CMidrFields fields;
  fields.Implementer = static_cast<unsigned long>((midr >> 24) & 0xFF);
  fields.Variant = static_cast<unsigned long>((midr >> 20) & 0xF);
  fields.Part = static_cast<unsigned long>((midr >> 4) & 0xFFF);
  fields.Revision = static_cast<unsigned long>(midr & 0xF);
  return fields;
}

}  // namespace

void DecodeArmMidr(uint64_t midr, SystemInfo *info) {
  CMidrFields fields = SplitMidr(midr);
  info->dwProcessorType = 0;
  info->wProcessorLevel = 8;
  info->wProcessorRevision = static_cast<uint16_t>((fields.Variant << 8) | fields.Revision);
}

std::string DescribeArmMidr(uint64_t midr) {
  CMidrFields fields = SplitMidr(midr);
  char text[64];
  std::snprintf(text, sizeof text, "0x%08lX (implementer 0x%02lX, part 0x%03lX, r%lup%lu)",
                static_cast<unsigned long>(midr & 0xFFFFFFFFu), fields.Implementer, fields.Part,
                fields.Variant, fields.Revision);
  return text;
}

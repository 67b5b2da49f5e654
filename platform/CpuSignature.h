// The processor values 32-bit Windows reports in SYSTEM_INFO, computed from
// an x86 CPUID signature (leaf 1, EAX), and the values chosen for an ARM64
// processor, which has no CPUID, from its Main ID Register (MIDR_EL1); and
// the one place CPUID is read.
#ifndef VELMORA_PLATFORM_CPUSIGNATURE_H
#define VELMORA_PLATFORM_CPUSIGNATURE_H

#include <cstdint>
#include <string>

#include "platform/Platform.h"

// Reads the CPUID leaves the inspector uses: leaf 1, the hypervisor's leaf
// 0x40000000 where leaf 1 says a hypervisor runs the processor, and the
// brand string. Leaves reading as it was on a processor without CPUID, and
// in a build for another processor.
void ReadCpuid(CCpuidReading *reading);

// Type 386, 486 or 586 by family (586 for family 5 and up); level the display
// family; revision the display model shifted left by 8 plus the stepping.
void DecodeX86Signature(uint32_t eax, SystemInfo *info);

// Type 0; level 8, the architecture's major version as the kernel gives it
// for every AArch64 processor; revision the variant shifted left by 8 plus
// the revision (r3p1 gives 0x0301). These are the figures of /proc/cpuinfo,
// which earlier builds on ARM took, so a machine keeps its identity. The
// implementer and part number are shown, not sealed. A licence depends on
// this mapping: it never changes.
void DecodeArmMidr(uint64_t midr, SystemInfo *info);

// "0x413FD0C1 (implementer 0x41, part 0xD0C, r3p1)": what --probe shows.
std::string DescribeArmMidr(uint64_t midr);

#endif

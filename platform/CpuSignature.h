// The processor values 32-bit Windows reports in SYSTEM_INFO, computed from
// an x86 CPUID signature (leaf 1, EAX).
#ifndef VELMORA_PLATFORM_CPUSIGNATURE_H
#define VELMORA_PLATFORM_CPUSIGNATURE_H

#include <cstdint>

#include "platform/Platform.h"

// Type 386, 486 or 586 by family (586 for family 5 and up); level the display
// family; revision the display model shifted left by 8 plus the stepping.
void DecodeX86Signature(uint32_t eax, SystemInfo *info);

#endif

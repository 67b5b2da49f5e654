#include "platform/CpuSignature.h"

void DecodeX86Signature(uint32_t eax, SystemInfo *info) {
  uint32_t stepping = eax & 0xF;
  uint32_t model = (eax >> 4) & 0xF;
  uint32_t family = (eax >> 8) & 0xF;
  uint32_t extendedModel = (eax >> 16) & 0xF;
  uint32_t extendedFamily = (eax >> 20) & 0xFF;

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

/*
 * Builds three hexadecimal texts from the platform's system information, after the version query
 * has decided whether level and revision apply. Inspect has Probe refresh them, then stores them
 * as records.
 */
#include "hardware/ProcessorInfo.h"

#include <cstdio>
#include <cstring>

#include "platform/Platform.h"

static_assert(sizeof(OSVersionInfo) == 148, "the version record is 148 bytes");

bool CProcessorInfo::Probe() {
  CPlatform *platform = CPlatform::Current();
  OSVersionInfo version;
  std::memset(&version, 0, sizeof version);
  // The size must be set before the call, as GetVersionEx uses it to recognise the record's
  // layout.
  version.dwOSVersionInfoSize = 148;
  // A failed query leaves the record zeroed: not Windows 95, so level and
  // revision come from the processor.
  if (!platform->GetVersionExA(&version)) {
    std::memset(&version, 0, sizeof version);
  }
  SystemInfo system;
  std::memset(&system, 0, sizeof system);
  m_Source = CValueSource();
  platform->GetSystemInfo(&system, &m_Source);

  char text[12];
  // A type of 586 becomes "24A".
  std::snprintf(text, sizeof text, "%lX", static_cast<unsigned long>(system.dwProcessorType));
  m_Type = text;
  // Both tests are needed: Windows 98 shares the platform id but has minor version 10, and NT
  // versions can have minor version 0 as well.
  if (version.dwPlatformId == CPlatform::PlatformWin32Windows && version.dwMinorVersion == 0) {
    m_Level = "0";
    m_Revision = "0";
  } else {
    std::snprintf(text, sizeof text, "%X", system.wProcessorLevel);
    m_Level = text;
    std::snprintf(text, sizeof text, "%X", system.wProcessorRevision);
    m_Revision = text;
  }
  return true;
}

bool CProcessorInfo::Inspect(CSISection *section) {
  if (!Probe()) return false;
  section->SetRecord("Type", m_Type.Get());
  section->SetRecord("Level", m_Level.Get());
  section->SetRecord("Revision", m_Revision.Get());
  return true;
}

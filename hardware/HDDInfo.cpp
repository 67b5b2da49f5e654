/*
 * Asks the platform for the serial of the volume behind the system directory and turns it into
 * text. Inspect writes to the section only after Probe succeeded, so a failed read leaves no
 * record behind.
 */
#include "hardware/HDDInfo.h"

#include <cstdio>
#include <cstring>

#include "platform/Platform.h"

bool CHDDInfo::Probe() {
  CPlatform *platform = CPlatform::Current();
  char directory[264];
  std::memset(directory, 0, sizeof directory);
  // Without a system directory there is no volume to ask.
  if (platform->GetWindowsDirectoryA(directory, 260) == 0) {
    m_Source.Set("GetWindowsDirectoryA", "", ValueAbsent);
    return false;
  }
  directory[3] = '\0';  // only the root, such as C:\, is asked
  uint32_t serial = 0;
  m_Source = CValueSource();
  if (!platform->GetVolumeInformationA(directory, &serial, &m_Source)) {
    m_Source.Stability = ValueAbsent;
    return false;
  }
  CVolumeSerialVerdict verdict = JudgeVolumeSerial(
      serial, m_Source.Stability, !m_Source.KernelName.empty(), m_Source.KernelValue);
  // The text below is made from verdict.Sealed, so FileValue keeps the serial the volume query
  // gave.
  if (verdict.Contradicted) {
    m_Source.Contradicted = true;
    m_Source.FileValue = serial;
  }
  m_Source.Stability = verdict.Stability;
  // Leading zeros drop out: 0x0012ABCD becomes 12ABCD.
  std::snprintf(m_SerialNumber, sizeof m_SerialNumber, "%X", verdict.Sealed);
  return true;
}

bool CHDDInfo::Inspect(CSISection *section) {
  if (!Probe()) return false;
  section->SetRecord("SerialNumber", m_SerialNumber);
  return true;
}

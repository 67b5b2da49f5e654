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
  // Where the kernel reads the value on its own and differs from what the
  // files named, the files were laid out to say something else: a link
  // can be planted, the kernel's reading cannot. Its value is sealed.
  if (!m_Source.KernelName.empty() && m_Source.KernelValue != serial) {
    m_Source.Contradicted = true;
    m_Source.FileValue = serial;
    m_Source.Stability = ValueUnverified;
    serial = m_Source.KernelValue;
  }
  std::snprintf(m_SerialNumber, sizeof m_SerialNumber, "%X", serial);
  return true;
}

bool CHDDInfo::Inspect(CSISection *section) {
  if (!Probe()) return false;
  section->SetRecord("SerialNumber", m_SerialNumber);
  return true;
}

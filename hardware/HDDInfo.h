// CHDDInfo: the serial number of the volume that holds the operating system.
#ifndef VELMORA_HARDWARE_HDDINFO_H
#define VELMORA_HARDWARE_HDDINFO_H

#include "hardware/DeviceInfo.h"

class CHDDInfo : public CDeviceInfo {
 public:
  CHDDInfo() {}
  ULCharHolder GetId() override { return "HDD"; }
  ULCharHolder GetDescription() override { return "Hard disk drive"; }
  // Stores SerialNumber; false, with the section untouched, when the volume
  // cannot be queried.
  bool Inspect(CSISection *section) override;
  CValueSource GetSource() override { return m_Source; }

  // Reads the serial number into the probe; on failure the old text stays.
  // Where the source holds the kernel's own reading and it differs, that is
  // the serial, and the source says both and is unverified.
  bool Probe();

 private:
  char m_SerialNumber[12];  // 1 to 8 upper-case hexadecimal digits
  CValueSource m_Source;
};

#endif

// CProcessorInfo: the processor's type, level and revision, as 32-bit
// Windows reports them. Under Windows 95 level and revision are "0".
#ifndef VELMORA_HARDWARE_PROCESSORINFO_H
#define VELMORA_HARDWARE_PROCESSORINFO_H

#include "hardware/DeviceInfo.h"

class CProcessorInfo : public CDeviceInfo {
 public:
  CProcessorInfo() {}
  ULCharHolder GetId() override { return "CPU"; }
  ULCharHolder GetDescription() override { return "Processor"; }
  // Stores Type, Level and Revision, in this order.
  bool Inspect(CSISection *section) override;
  CValueSource GetSource() override { return m_Source; }

  // Reads the three texts anew; cannot fail.
  bool Probe();

 private:
  ULCharHolder m_Type;
  ULCharHolder m_Level;
  ULCharHolder m_Revision;
  CValueSource m_Source;
};

#endif

// CDeviceInfo: a probe of one kind of device. Inspect reads the device now
// and stores what it read as records of the section it is given.
#ifndef VELMORA_HARDWARE_DEVICEINFO_H
#define VELMORA_HARDWARE_DEVICEINFO_H

#include "base/ULCharHolder.h"
#include "platform/Platform.h"
#include "si/SISection.h"

class CDeviceInfo {
 public:
  virtual ~CDeviceInfo() {}
  // Short name of the device kind, unique in the device list; it names the
  // device's subsection.
  virtual ULCharHolder GetId() = 0;
  virtual ULCharHolder GetDescription() = 0;
  // False when the device could not be read; the caller then discards the
  // section with anything written into it.
  virtual bool Inspect(CSISection *section) = 0;
  // Where the last Inspect read its values, and whether they will last;
  // absent before the first.
  virtual CValueSource GetSource() { return CValueSource(); }
};

#endif

// CVelMachineInfo holds the device description of this computer as an SI
// section. SealHardware turns a description into the sealed hardware block:
// its SI text, filled with spaces to whole 8-byte blocks, each block
// encrypted on its own with RC2 under the seal key (HardwareSealKey.h).
// HexEncode turns the sealed bytes into upper-case hexadecimal text.
#ifndef VELMORA_HARDWARE_VELMACHINEINFO_H
#define VELMORA_HARDWARE_VELMACHINEINFO_H

#include <cstdint>

#include "base/BasicStream.h"
#include "base/ULCharHolder.h"
#include "si/SISection.h"

class CMachineReport;

class CVelMachineInfo {
 public:
  CVelMachineInfo() {}  // the machine section starts null
  // Virtual, as the operations are: a derived information destroyed through
  // this class is destroyed whole.
  virtual ~CVelMachineInfo() {}

  // True when the machine section is not null.
  virtual bool IsValid();
  // Makes destination a deep copy of the machine section; returns it.
  virtual CSISection *GetInfo(CSISection *destination);
  // Makes the machine section a deep copy of source; returns it.
  virtual CSISection *SetInfo(CSISection *source);

  // Probes this computer's devices into the machine section: one subsection
  // per device that could be read, "HDD" then "CPU". The section is unnamed.
  // A report, when given, gets every probe's records and source.
  void InspectMachine(CMachineReport *report = nullptr);

 private:
  CVelMachineInfo(const CVelMachineInfo &);
  CVelMachineInfo &operator=(const CVelMachineInfo &);

  CSISection m_Machine;
};

// Writes the sealed description of info into stream, replacing what the
// stream held. A revision from 1 to 999998 adds a record Revision. False, with
// the stream untouched, when the seal key is missing or malformed or info is
// not valid. A stream that cannot grow while the text is written raises
// EBasicStream. The position ends at the data end.
bool SealHardware(CVelMachineInfo *info, CBasicStream *stream, uint32_t revision);

// Two digits per byte, high half first; unset for no bytes.
ULCharHolder HexEncode(const void *bytes, uint32_t count);

#endif

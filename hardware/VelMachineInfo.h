// CVelMachineInfo holds the device description of this computer as an SI
// section; Seal.h seals it.
#ifndef VELMORA_HARDWARE_VELMACHINEINFO_H
#define VELMORA_HARDWARE_VELMACHINEINFO_H

#include "platform/MachineKind.h"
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
  // A report, when given, gets every probe's records and source, and the
  // machine's kind (DescribeMachine).
  void InspectMachine(CMachineReport *report = nullptr);

 private:
  CVelMachineInfo(const CVelMachineInfo &);
  CVelMachineInfo &operator=(const CVelMachineInfo &);

  CSISection m_Machine;
};

// Fills the report's machine kind, and says of each device's values what
// will change them, as MachineKind.h judges them (UnverifiedCauses,
// JudgeValue): a virtual machine's processor is host-dependent, one seen
// through an emulator emulated; an unstable value marks a container; where
// the layout leaves the machine unverified, the volume's stable value is
// unverified too, as is the processor's where it was read from a file.
void DescribeMachine(CMachineReport *report);

#endif

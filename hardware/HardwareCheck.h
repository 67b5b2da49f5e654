// Comparing the device description a sealed block holds (UnsealHardware,
// hardware/Seal.h) with the machine's, for checking a file against the
// machine it came from.
#ifndef VELMORA_HARDWARE_HARDWARECHECK_H
#define VELMORA_HARDWARE_HARDWARECHECK_H

#include <string>
#include <vector>

#include "hardware/Seal.h"
#include "platform/MachineKind.h"
#include "si/SISection.h"

// One record of the comparison; a side that lacks the record has no value.
struct CRecordVerdict {
  std::string Device;
  std::string Record;
  bool InFile = false;
  bool OnMachine = false;
  std::string File;
  std::string Machine;

  bool Match() const { return InFile && OnMachine && File == Machine; }
};

// Every record of every device section of file, in its order, then the
// records only machine has, in its order.
std::vector<CRecordVerdict> CompareDescriptions(const CSISection &file, const CSISection &machine);

// The devices with at least one record that does not match, each once.
std::vector<std::string> DifferingDevices(const std::vector<CRecordVerdict> &verdicts);

// What most likely made a device differ, from which of its records differ
// and the machine's kind. A suggestion to say beside the verdict, never a
// verdict of its own.
enum ELikelyCause {
  CauseNone,            // a device this program does not describe
  CauseHostGeneration,  // only the processor's level or revision, on a virtual
                        // machine: it moved to a host of another generation
  CauseOtherProcessor,  // the processor's type, or on a physical machine any of
                        // its values: another processor, or an emulator
  CauseVolumeRenewed,   // the volume serial: the file system was made anew, or
                        // the disk re-imaged or cloned
  CauseNotRead          // the machine has none of the device's records: not read here
};
struct CDeviceCause {
  std::string Device;
  ELikelyCause Cause;
};
// One entry per differing device, in DifferingDevices' order: the
// devices that differ are these.
std::vector<CDeviceCause> LikelyCauses(const std::vector<CRecordVerdict> &verdicts,
                                       const CMachineKind &machine);

// "host-generation", "other-processor", "volume-renewed", "not-read" or
// "unknown".
const char *CauseName(ELikelyCause cause);

#endif

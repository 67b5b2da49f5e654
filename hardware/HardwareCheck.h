// Comparing the device description a sealed block holds (UnsealHardware,
// hardware/Seal.h) with the machine's, for checking a file against the
// machine it came from.
#ifndef VELMORA_HARDWARE_HARDWARECHECK_H
#define VELMORA_HARDWARE_HARDWARECHECK_H

#include <string>
#include <vector>

#include "hardware/Seal.h"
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

#endif

// Opening a sealed hardware block again, with this installation's key, and
// comparing the device description inside with the machine's: the inverse
// of SealHardware, for checking a file against the machine it came from.
#ifndef VELMORA_HARDWARE_HARDWARECHECK_H
#define VELMORA_HARDWARE_HARDWARECHECK_H

#include <string>
#include <vector>

#include "si/SISection.h"

enum EUnsealResult {
  UnsealOpened,
  UnsealKeyInvalid,  // the seal key is missing or malformed
  UnsealDamaged,     // not hexadecimal of whole 8-byte blocks, or only some
                     // blocks open to text
  UnsealOtherKey,    // (almost) no block opens to text: sealed under another key
  UnsealMalformed    // every block opens to text, but not to a device
                     // description as SealHardware writes it
};

// Decrypts the hexadecimal text block by block with RC2 under the seal key
// and reads the device description into description (cleared first). Opened
// only when the text is exactly what SealHardware writes: device sections of
// records, an optional Revision record, then 0 to 7 spaces.
EUnsealResult UnsealHardware(const char *hex, CSISection *description);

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

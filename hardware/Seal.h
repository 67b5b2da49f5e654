// The seal, in one place: the sealed hardware block made (SealHardware) and
// opened again (UnsealHardware), with the RC2 parameters both share. The
// block is a description's SI text, filled with spaces to whole 8-byte
// blocks, each block encrypted on its own with RC2 under the seal key
// (HardwareSealKey.h): RC2 as RFC 2268 defines it, 16 key bytes, effective
// key length 1024. Its hexadecimal text is written and read with HexEncode
// and HexDecode (base/Hex.h, included here for the callers).
#ifndef VELMORA_HARDWARE_SEAL_H
#define VELMORA_HARDWARE_SEAL_H

#include <cstdint>

#include "base/BasicStream.h"
#include "base/Hex.h"
#include "hardware/HardwareSealKey.h"
#include "hardware/VelMachineInfo.h"
#include "si/SISection.h"

// Writes the sealed description of info into stream, replacing what the
// stream held. A revision from 1 to 999998 adds a record Revision. False, with
// the stream untouched, when the seal key is missing or malformed or info is
// not valid. A stream that cannot grow while the text is written raises
// EBasicStream. The position ends at the data end.
bool SealHardware(CVelMachineInfo *info, CBasicStream *stream, uint32_t revision);

enum ESealResult {
  SealDone,
  SealNoKey,         // the seal key is missing or malformed (*keyStatus says which)
  SealNoDescription  // info is not valid
};

// SealHardware above, saying why it failed; keyStatus, when given, gets the key's
// status, so that no caller needs to read the key a second time.
ESealResult SealHardware(CVelMachineInfo *info, CBasicStream *stream, uint32_t revision,
                         ESealKeyStatus *keyStatus);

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

#endif

// Writes a hardware configuration file whose sealed block holds one device
// of many records, sealed under the key in HARDWARE_SEAL_KEY, the way a batch
// run writes one: for testing the readers at the largest sizes they take.
//
//   MakeSealedFile OUTPUT RECORDS
//   MakeSealedFile --out-of-memory-message
//
// Record names are five base-36 digits, each value two digits, so every
// record is 13 bytes of SI text and the file about 26 bytes per record.
// The second form prints the inspector's out-of-memory message (UTF-8) and
// a line feed, for the tests that look for it in the inspector's output.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/core/Messages.h"
#include "base/BasicStream.h"
#include "hardware/Seal.h"
#include "hardware/VelMachineInfo.h"
#include "si/SISection.h"
#include "si/SITextParser.h"

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "--out-of-memory-message") == 0) {
    std::printf("%s\n", MsgOutOfMemory);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: MakeSealedFile OUTPUT RECORDS\n"
                 "       MakeSealedFile --out-of-memory-message\n");
    return 64;
  }
  unsigned long records = std::strtoul(argv[2], nullptr, 10);
  if (records == 0 || records > 36ul * 36 * 36 * 36 * 36) {
    std::fprintf(stderr, "MakeSealedFile: RECORDS must be 1 to 36^5\n");
    return 64;
  }

  CSISection description;
  CSISection *device = description.AppendSection("BIG");
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (unsigned long i = 0; i < records; i++) {
    char name[6];
    unsigned long n = i;
    for (int d = 4; d >= 0; d--, n /= 36) name[d] = kDigits[n % 36];
    name[5] = '\0';
    char value[3] = {kDigits[i % 10], kDigits[i / 10 % 10], '\0'};
    if (device->AppendRecord(name, value)->IsNull()) {
      std::fprintf(stderr, "MakeSealedFile: out of memory\n");
      return 1;
    }
  }

  CVelMachineInfo machine;
  machine.SetInfo(&description);
  CBasicStream sealed(4096, nullptr);
  if (!SealHardware(&machine, &sealed, 0)) {
    std::fprintf(stderr, "MakeSealedFile: no valid seal key in HARDWARE_SEAL_KEY\n");
    return 1;
  }
  CSISection file;
  file.SetRecord("MachineName", "big");
  file.SetRecord("MachineDescr", "records");
  {
    ULCharHolder hex = HexEncode(sealed.GetBuffer(), sealed.GetSize());
    file.SetRecord("Hardware", hex.Get());
  }
  CSITextParser writer(4096);
  CStatus status;
  if (!writer.SaveToFile(argv[1], &file, &status)) {
    std::fprintf(stderr, "MakeSealedFile: cannot write %s: %s\n", argv[1],
                 std::strerror(status.Code()));
    return 2;
  }
  return 0;
}

// Any bytes read into a section; that section written and read back must
// give the same tree.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CheckSIRoundTrip(reinterpret_cast<const char *>(data), size);
  return 0;
}

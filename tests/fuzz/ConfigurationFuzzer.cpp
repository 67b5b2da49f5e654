// Whole files as --show reads them.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CheckConfigurationFile(reinterpret_cast<const char *>(data), size);
  return 0;
}

// Texts as --from-text reads them, before the reader sees their file.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CheckTextForm(reinterpret_cast<const char *>(data), size);
  return 0;
}

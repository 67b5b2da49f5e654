// A terminal codeset that stands in for the locale's, and whether the
// system converts it, for the life of the object (Linux only).
#ifndef VELMORA_TESTS_SUPPORT_SCOPEDTERMINALCODESET_H
#define VELMORA_TESTS_SUPPORT_SCOPEDTERMINALCODESET_H

#include "platform/TextCodec.h"

#ifndef _WIN32
class ScopedTerminalCodeset {
 public:
  ScopedTerminalCodeset(const char *codeset, bool converts) {
    SetTerminalCodesetForTesting(codeset, converts);
  }
  ~ScopedTerminalCodeset() { SetTerminalCodesetForTesting(nullptr, true); }

 private:
  ScopedTerminalCodeset(const ScopedTerminalCodeset &) = delete;
  ScopedTerminalCodeset &operator=(const ScopedTerminalCodeset &) = delete;
};
#endif

#endif

#include "platform/Platform.h"

namespace {

CPlatform *g_Current = nullptr;

}  // namespace

CPlatform *CPlatform::Current() { return g_Current != nullptr ? g_Current : Default(); }

CPlatform *CPlatform::SetCurrent(CPlatform *platform) {
  CPlatform *previous = Current();
  g_Current = platform;
  return previous;
}

/*
 * Keeps the platform object the program works through, combines its readings with the common
 * judgement, and reads or takes environment variables. A platform set by SetCurrent replaces the
 * default until another is set, and null brings the default back.
 */
#include "platform/Platform.h"

#include <cstdlib>
#include <cstring>

namespace {

CPlatform *g_Current = nullptr;

}  // namespace

CPlatform *CPlatform::Current() { return g_Current != nullptr ? g_Current : Default(); }

CPlatform *CPlatform::SetCurrent(CPlatform *platform) {
  // Taken through Current, so with none set the caller gets the default and can hand it back
  // later.
  CPlatform *previous = Current();
  g_Current = platform;
  return previous;
}

void CPlatform::GetMachineKind(CMachineKind *kind) {
  CMachineReadings readings;
  ReadMachine(&readings);
  JudgeMachine(readings, kind);
}

void CPlatform::ReadUserLanguage(CLanguageReading *reading) {
  struct {
    const char *name;
    std::string *value;
  } const variables[] = {{"VELMORA_LANGUAGE", &reading->Override},
                         {"LANGUAGE", &reading->Language},
                         {"LC_ALL", &reading->LcAll},
                         {"LC_MESSAGES", &reading->LcMessages},
                         {"LANG", &reading->Lang}};
  for (const auto &variable : variables) {
    // An unset variable and an empty one read the same.
    const char *value = EnvironmentVariable(variable.name);
    *variable.value = value != nullptr ? value : "";
  }
}

const char *EnvironmentVariable(const char *name) { return std::getenv(name); }

bool TakeEnvironmentVariable(const char *name, char *buffer, size_t size) {
  buffer[0] = '\0';
  char *value = std::getenv(name);  // the text itself, to overwrite it
  if (value == nullptr) return false;
  size_t length = std::strlen(value);
  // A long value is cut, still with true returned: size 8 keeps 7 characters. size must be at
  // least 1.
  size_t kept = length < size - 1 ? length : size - 1;
  std::memcpy(buffer, value, kept);
  buffer[kept] = '\0';
  // The text itself stays where it was (on Linux the process's first
  // environment block, which /proc/PID/environ shows) unless it is
  // overwritten.
  volatile char *text = value;
  // The whole length is wiped, not just the part kept, and before the removal, while the pointer
  // still holds.
  for (size_t i = 0; i < length; i++) text[i] = '\0';
  RemoveEnvironmentVariable(name);
  return true;
}

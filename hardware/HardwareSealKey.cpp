#include "hardware/HardwareSealKey.h"

#include "platform/Platform.h"

// Generated from the build's HARDWARE_SEAL_KEY; empty when none was given.
extern const char VelmoraBuiltInSealKey[];

namespace {

// The key taken from the environment: one byte more than a key, so that a
// longer value stays too long.
char g_Taken[HardwareSealKeyBytes + 1];
// The key in use once taken: g_Taken, or the program's when this is the
// window module's copy.
const char *g_TakenKey = nullptr;

const char *KeyText() {
  const char *fromEnvironment =
      g_TakenKey != nullptr ? g_TakenKey : EnvironmentVariable("HARDWARE_SEAL_KEY");
  if (fromEnvironment != nullptr && fromEnvironment[0] != '\0') return fromEnvironment;
  return VelmoraBuiltInSealKey;
}

bool IsKeyCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

ESealKeyStatus Check(const char *text) {
  if (text[0] == '\0') return SealKeyMissing;
  for (unsigned i = 0; i < HardwareSealKeyBytes - 1; i++)
    if (!IsKeyCharacter(text[i])) return SealKeyMalformed;
  return text[HardwareSealKeyBytes - 1] == '\0' ? SealKeyValid : SealKeyMalformed;
}

}  // namespace

ESealKeyStatus GetHardwareSealKeyStatus() { return Check(KeyText()); }

ESealKeyStatus CopyHardwareSealKey(unsigned char *key) {
  const char *text = KeyText();
  ESealKeyStatus status = Check(text);
  if (status != SealKeyValid) return status;
  for (unsigned i = 0; i < HardwareSealKeyBytes - 1; i++)
    key[i] = static_cast<unsigned char>(text[i]);
  key[HardwareSealKeyBytes - 1] = 0;
  return SealKeyValid;
}

void TakeHardwareSealKeyFromEnvironment() {
  TakeEnvironmentVariable("HARDWARE_SEAL_KEY", g_Taken, sizeof g_Taken);
  g_TakenKey = g_Taken;
}

const char *TakenHardwareSealKey() { return g_TakenKey != nullptr ? g_TakenKey : ""; }

void UseTakenHardwareSealKey(const char *key) { g_TakenKey = key; }

bool HasBuiltInHardwareSealKey() { return VelmoraBuiltInSealKey[0] != '\0'; }

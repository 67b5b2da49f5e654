// The seal key HardwareSealKey: 15 ASCII letters and digits, a setting of
// the deployment. The environment variable HARDWARE_SEAL_KEY, when set and
// not empty, wins over the key compiled in (CMake's HARDWARE_SEAL_KEY). The
// key is never shown, printed or logged.
#ifndef VELMORA_HARDWARE_HARDWARESEALKEY_H
#define VELMORA_HARDWARE_HARDWARESEALKEY_H

enum ESealKeyStatus {
  SealKeyValid = 0,
  SealKeyMissing = 1,   // neither the environment nor the build gives one
  SealKeyMalformed = 2  // not exactly 15 ASCII letters and digits
};

// Size of the cipher key: the 15 characters and a zero byte.
const unsigned HardwareSealKeyBytes = 16;

ESealKeyStatus GetHardwareSealKeyStatus();

// Copies the cipher key into key (HardwareSealKeyBytes bytes) when the key is
// valid; otherwise leaves it alone. The caller wipes it after use.
ESealKeyStatus CopyHardwareSealKey(unsigned char *key);

// Moves the key out of the environment into the process's own memory, so
// that no child and no look at the environment finds it; the key in use is
// then the taken one (or the built-in one where none was set). Called once,
// at the start of the program.
void TakeHardwareSealKeyFromEnvironment();

// The key text TakeHardwareSealKeyFromEnvironment took, empty where none
// was set; it stays in this process's memory for the process's life. The
// program hands it to the window module, whose own copy of this code
// cannot see the program's.
const char *TakenHardwareSealKey();

// In the window module: uses key, the program's TakenHardwareSealKey(), as
// the key taken from the environment (not copied, so it must outlive the
// module's use); the environment is not read again. Null goes back to
// reading the environment (for tests).
void UseTakenHardwareSealKey(const char *key);

// True for a built-in key; for tests that must know whether a key is
// present without the environment.
bool HasBuiltInHardwareSealKey();

#endif

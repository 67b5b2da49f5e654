// The texts the inspector shows, in UTF-8. The window shows them as they
// are; the command line converts them to the terminal's encoding.
#ifndef VELMORA_APP_MESSAGES_H
#define VELMORA_APP_MESSAGES_H

#include <cstdint>
#include <string>

extern const char ApplicationTitle[];
extern const char MsgNameMissing[];
extern const char MsgInspectionFailed[];
extern const char MsgSealKeyInvalid[];
extern const char MsgWriteFailed[];
extern const char MsgWritten[];
extern const char MsgOutOfMemory[];

// The refusal of a character that the file's code page cannot hold; names the
// character (as UTF-8) and its code point.
std::string MsgCharacterRefused(const std::string &character, uint32_t codePoint);

#endif

// The texts the inspector shows, in UTF-8. The window shows them as they
// are; the command line converts them to the terminal's encoding.
#ifndef VELMORA_APP_CORE_MESSAGES_H
#define VELMORA_APP_CORE_MESSAGES_H

#include <cstdint>
#include <string>

extern const char ApplicationTitle[];
extern const char MsgNameMissing[];
extern const char MsgInspectionFailed[];
extern const char MsgSealKeyInvalid[];
extern const char MsgWriteFailed[];
extern const char MsgWritten[];
extern const char MsgOutOfMemory[];
extern const char MsgNoDisplay[];

struct CFileError;

// The line under MsgWriteFailed: the path and the system's reason, in the
// system's language where it has one ("-" is standard output).
std::string MsgFileError(const CFileError &error);

// A control character (C0, DEL, C1) in the name, or one other than tab and
// line breaks in the description; empty when the texts (UTF-8) have none.
std::string MsgControlCharacter(const std::string &name, const std::string &description);

// The refusal of a character that the file's code page cannot hold; names the
// character (as UTF-8) and its code point.
std::string MsgCharacterRefused(const std::string &character, uint32_t codePoint);

#endif

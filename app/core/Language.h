// Which language the program speaks to the user: Bulgarian or English,
// chosen from what the system says of the user (CLanguageReading, read by
// CPlatform::ReadUserLanguage), as programs on each system choose.
//
//   CLanguageReading reading;
//   CPlatform::Current()->ReadUserLanguage(&reading);
//   ELanguage language;
//   if (!ChooseLanguage(reading, &language)) ...  // VELMORA_LANGUAGE is neither bg nor en
//
// The choice, in order:
// - VELMORA_LANGUAGE, "bg" or "en", decides alone; any other value that is
//   not empty is refused (false), and language is then Bulgarian, as a
//   run without it would have it on a system that says nothing.
// - The environment: the first of LANGUAGE (its first entry), LC_ALL,
//   LC_MESSAGES and LANG that is not empty. A locale of "bg" is Bulgarian,
//   as is one that names no language ("C", "POSIX", "C.UTF-8"), so that
//   what ran before the English texts runs the same; any other language is
//   English.
// - Where the environment names nothing: Bulgarian where the user's
//   Windows interface or regional format is Bulgarian (many in Bulgaria run
//   an English Windows with Bulgarian formats) or where the system says
//   nothing at all (a POSIX system without a locale is "C"); English where
//   Windows names another language.
#ifndef VELMORA_APP_CORE_LANGUAGE_H
#define VELMORA_APP_CORE_LANGUAGE_H

#include <string>

#include "platform/Platform.h"

enum ELanguage { LanguageBulgarian, LanguageEnglish };

bool ChooseLanguage(const CLanguageReading &reading, ELanguage *language);

// The language a locale name names ("bg_BG.UTF-8" and "bg" are "bg"; "C",
// "POSIX" and "C.UTF-8" name none: empty), in lower case.
std::string LocaleLanguage(const std::string &locale);

#endif

/*
 * Picks Bulgarian or English from a CLanguageReading, going from the explicit override through the
 * locale variables to the Windows language identifiers. The first source that says something
 * decides, and later ones are not consulted.
 */
#include "app/core/Language.h"

namespace {

// Windows' primary language of a LANGID (the low 10 bits), and Bulgarian's.
const uint16_t kPrimaryLanguageMask = 0x3FF;
const uint16_t kLangBulgarian = 0x02;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where a locale name tells a language: the Bulgarian one, or another.
ELanguage FromLocale(const std::string &locale) {
  std::string language = LocaleLanguage(locale);
  return language.empty() || language == "bg" ? LanguageBulgarian : LanguageEnglish;
}

}  // namespace

std::string LocaleLanguage(const std::string &locale) {
  // language[_territory][.codeset][@modifier]
  std::string language;
  for (char c : locale) {
    // The hyphen ends the language too, so "bg-BG" gives "bg" just as "bg_BG.UTF-8" does.
    if (c == '_' || c == '.' || c == '@' || c == '-') break;
    language += Lower(c);
  }
  if (language == "c" || language == "posix") return std::string();
  return language;
}

bool ChooseLanguage(const CLanguageReading &reading, ELanguage *language) {
  *language = LanguageBulgarian;
  if (!reading.Override.empty()) {
    if (reading.Override == "bg") return true;
    if (reading.Override == "en") {
      *language = LanguageEnglish;
      return true;
    }
    return false;
  }
  // LANGUAGE may be a list: "en:bg" gives "en". Without a colon find returns npos and substr takes
  // the whole value.
  const std::string first = reading.Language.substr(0, reading.Language.find(':'));
  for (const std::string *value : {&first, &reading.LcAll, &reading.LcMessages, &reading.Lang}) {
    if (value->empty()) continue;
    *language = FromLocale(*value);
    return true;
  }
  if (reading.UiLanguage == 0 && reading.RegionalFormat == 0) return true;
  // The mask drops the sublanguage bits: 0x0402 & 0x3FF is 0x02, Bulgarian, while 0x0409 gives
  // 0x09. One match of the two is enough.
  bool bulgarian = (reading.UiLanguage & kPrimaryLanguageMask) == kLangBulgarian ||
                   (reading.RegionalFormat & kPrimaryLanguageMask) == kLangBulgarian;
  *language = bulgarian ? LanguageBulgarian : LanguageEnglish;
  return true;
}

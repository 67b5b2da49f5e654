/*
 * Checks how the program picks Bulgarian or English from the user's settings. Most of the work is
 * a table of hand-filled readings passed to ChooseLanguage, so the POSIX and the Windows rules are
 * both tested on either system. A smaller test covers cutting the language out of a locale name.
 * The last one reads the real environment through the platform and is built only outside Windows.
 */
#include "app/core/Language.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

CLanguageReading Posix(const char *language, const char *lcAll, const char *lcMessages,
                       const char *lang) {
  CLanguageReading reading;
  reading.Language = language;
  reading.LcAll = lcAll;
  reading.LcMessages = lcMessages;
  reading.Lang = lang;
  return reading;
}

CLanguageReading Windows(uint16_t ui, uint16_t regional) {
  CLanguageReading reading;
  reading.UiLanguage = ui;
  reading.RegionalFormat = regional;
  return reading;
}

// Takes the reading by value and returns the changed copy, so it can wrap the result of either
// helper above.
CLanguageReading Override(const char *value, CLanguageReading reading) {
  reading.Override = value;
  return reading;
}

}  // namespace

TEST(Language, ChosenFromWhatTheSystemSays) {
  // The field accepted is the expected return value. The language is checked in refused rows too,
  // because a bad override still has to yield one.
  struct Case {
    const char *what;
    CLanguageReading reading;
    bool accepted;
    ELanguage language;
  };
  const uint16_t bulgarian = 0x0402, englishUs = 0x0409, german = 0x0407;
  // Nothing set, or a locale such as C that names no language, gives Bulgarian, and a language
  // other than Bulgarian gives English. LC_ALL=C therefore yields Bulgarian even over a German
  // LANG: it settles the choice and LANG is not consulted. On Windows a Bulgarian regional format
  // is enough under an English interface. An override must be exactly en or bg; anything else is
  // refused and gives Bulgarian, even where LANG asks for English.
  const Case cases[] = {
      {"nothing at all", CLanguageReading(), true, LanguageBulgarian},
      {"LANGUAGE=en:bg", Posix("en:bg", "", "", "bg_BG.UTF-8"), true, LanguageEnglish},
      {"LANGUAGE=bg:en", Posix("bg:en", "", "", "en_US.UTF-8"), true, LanguageBulgarian},
      {"LANG=de_DE.UTF-8", Posix("", "", "", "de_DE.UTF-8"), true, LanguageEnglish},
      {"LANG=bg_BG.UTF-8", Posix("", "", "", "bg_BG.UTF-8"), true, LanguageBulgarian},
      {"LANG=bg", Posix("", "", "", "bg"), true, LanguageBulgarian},
      {"LANG=BG_bg in capitals", Posix("", "", "", "BG_bg"), true, LanguageBulgarian},
      {"LC_ALL=C over LANG", Posix("", "C", "", "de_DE.UTF-8"), true, LanguageBulgarian},
      {"LC_ALL=POSIX", Posix("", "POSIX", "", ""), true, LanguageBulgarian},
      {"LC_ALL=C.UTF-8", Posix("", "C.UTF-8", "", ""), true, LanguageBulgarian},
      {"LC_MESSAGES over LANG", Posix("", "", "fr_FR", "bg_BG.UTF-8"), true, LanguageEnglish},
      {"LC_ALL over LC_MESSAGES", Posix("", "bg_BG", "fr_FR", ""), true, LanguageBulgarian},
      {"an unknown locale", Posix("", "", "", "xx_YY.ISO-8859-99"), true, LanguageEnglish},
      {"a locale with a modifier", Posix("", "", "", "bg_BG@cyrillic"), true, LanguageBulgarian},
      {"an empty LANGUAGE entry first", Posix(":en", "", "", "bg_BG"), true, LanguageBulgarian},
      {"Windows in Bulgarian", Windows(bulgarian, bulgarian), true, LanguageBulgarian},
      {"English Windows, Bulgarian formats", Windows(englishUs, bulgarian), true,
       LanguageBulgarian},
      {"Windows in English", Windows(englishUs, englishUs), true, LanguageEnglish},
      {"Windows in German", Windows(german, german), true, LanguageEnglish},
      {"the override: en", Override("en", Posix("", "", "", "bg_BG.UTF-8")), true, LanguageEnglish},
      {"the override: bg", Override("bg", Windows(englishUs, englishUs)), true, LanguageBulgarian},
      {"a bad override", Override("de", Posix("", "", "", "en_US.UTF-8")), false,
       LanguageBulgarian},
      {"an override in capitals", Override("EN", CLanguageReading()), false, LanguageBulgarian},
      {"an override with a territory", Override("en_US", CLanguageReading()), false,
       LanguageBulgarian},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as English so that a row expecting Bulgarian passes only if the call really stored
    // its answer, refused overrides included.
    ELanguage language = LanguageEnglish;
    EXPECT_EQ(c.accepted, ChooseLanguage(c.reading, &language));
    EXPECT_EQ(c.language, language);
  }
}

// The name ends at an underscore, hyphen or dot, and C and POSIX count as no language, with or
// without an encoding.
TEST(Language, LocaleNamesTheirLanguage) {
  EXPECT_EQ("bg", LocaleLanguage("bg_BG.UTF-8"));
  EXPECT_EQ("en", LocaleLanguage("en-US"));
  EXPECT_EQ("", LocaleLanguage("C"));
  EXPECT_EQ("", LocaleLanguage("POSIX"));
  EXPECT_EQ("", LocaleLanguage("C.UTF-8"));
  EXPECT_EQ("", LocaleLanguage(""));
  // A name of any length is read once, character by character.
  EXPECT_EQ(std::string(1 << 20, 'x'), LocaleLanguage(std::string(1 << 20, 'x') + "_YY"));
}

#ifndef _WIN32
// Each variable that is filled gets a different value, so a field read from the wrong one shows
// up. LC_ALL is set but empty and LC_MESSAGES is not set at all; both must read as an empty
// string.
TEST(Language, ReadFromTheEnvironment) {
  setenv("VELMORA_LANGUAGE", "en", 1);
  setenv("LANGUAGE", "de:bg", 1);
  setenv("LC_ALL", "", 1);
  unsetenv("LC_MESSAGES");
  setenv("LANG", "bg_BG.UTF-8", 1);
  CLanguageReading reading;
  CPlatform::Current()->ReadUserLanguage(&reading);
  EXPECT_EQ("en", reading.Override);
  EXPECT_EQ("de:bg", reading.Language);
  EXPECT_EQ("", reading.LcAll);
  EXPECT_EQ("", reading.LcMessages);
  EXPECT_EQ("bg_BG.UTF-8", reading.Lang);
  // The environment belongs to the whole process, so values left here would reach tests that run
  // later.
  for (const char *name : {"VELMORA_LANGUAGE", "LANGUAGE", "LC_ALL", "LANG"}) unsetenv(name);
}
#endif

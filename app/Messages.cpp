/*
 * Holds the fixed UTF-8 texts shown to the user and builds the one message that depends on its
 * input, the refusal of a character.
 */
#include "app/Messages.h"

#include <cstdio>

#include "app/TextCodec.h"

const char ApplicationTitle[] = "Велмора хардуерен инспектор";
const char MsgNameMissing[] =
    "Задайте името на този компютър, под което той ще се идентифицира пред "
    "лицензната система на Велмора.";
const char MsgInspectionFailed[] = "Грешка при инспектирането на хардуера.";
const char MsgSealKeyInvalid[] =
    "Ключът за запечатване на тази инсталация липсва или е невалиден.";
const char MsgWriteFailed[] = "Грешка при записа на файла с хадуерната информация.";
const char MsgWritten[] =
    "Файлът с хадуерната информация е създаден успешно. Изпратете го на "
    "Велмора, за да получите своя лиценз.";
const char MsgOutOfMemory[] = "Няма достатъчно памет за завършване на операцията.";

std::string MsgCharacterRefused(const std::string &character, uint32_t codePoint) {
  char code[16];
  // Pads to at least four digits: 0x41 gives "U+0041", 0x1F600 gives "U+1F600". The longest 32-bit
  // value takes ten characters and the terminating null, which fits in code.
  std::snprintf(code, sizeof code, "U+%04X", codePoint);
  return "Знакът „" + character + "“ (" + code +
         ") не може да бъде записан в кодовата таблица " + FileCodePageName() + ". "
         "Премахнете го от името и описанието на компютъра.";
}

#include "app/core/Messages.h"

#include <cstdio>
#include <cstring>

#include "app/core/TextCodec.h"
#include "platform/Platform.h"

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
const char MsgNoDisplay[] =
    "Не е открит дисплей, на който да се отвори прозорецът. Без дисплей "
    "инспекторът работи от командния ред:\n"
    "  velmora-inspector --name ИМЕ --output ФАЙЛ.si\n"
    "(вижте velmora-inspector --help).";

std::string MsgFileError(const CFileError &error) {
  std::string path = error.Path == "-" ? std::string("стандартният изход") : PathText(error.Path);
  if (error.Code == CFileError::NotRegularFile)
    return path + ": не е обикновен файл; устройства, канали, гнезда и папки не се заменят";
  return path + ": " + SystemErrorText(error.Code);
}

namespace {

// The first control character of utf8 that allowed does not hold, or 0.
uint32_t ControlCharacter(const std::string &utf8, const char *allowed) {
  for (size_t i = 0; i < utf8.size(); i++) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if ((c < 0x20 || c == 0x7F) && (c == 0 || std::strchr(allowed, c) == nullptr)) return c;
    // C1 controls are U+0080 to U+009F: C2 80 to C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < utf8.size()) {
      unsigned char next = static_cast<unsigned char>(utf8[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return next;
    }
  }
  return 0;
}

std::string CodePoint(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", code);
  return text;
}

}  // namespace

std::string MsgControlCharacter(const std::string &name, const std::string &description) {
  if (uint32_t code = ControlCharacter(name, ""))
    return "Името на компютъра съдържа управляващ знак (" + CodePoint(code) +
           "), който не може да бъде записан. Премахнете го.";
  if (uint32_t code = ControlCharacter(description, "\t\r\n"))
    return "Описанието съдържа управляващ знак (" + CodePoint(code) +
           "); в него са позволени само табулации и нови редове. Премахнете го.";
  return std::string();
}

std::string MsgCharacterRefused(const std::string &character, uint32_t codePoint) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", codePoint);
  return "Знакът „" + character + "“ (" + code +
         ") не може да бъде записан в кодовата таблица " + FileCodePageName() + ". "
         "Премахнете го от името и описанието на компютъра.";
}

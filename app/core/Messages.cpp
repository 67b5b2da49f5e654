#include "app/core/Messages.h"

#include <cstdio>

#include "app/core/ApplicationTitle.h"  // made by CMakeLists.txt
#include "base/Status.h"
#include "platform/TextCodec.h"

#define VELMORA_TEXT_OF(x) #x
#define VELMORA_TEXT(x) VELMORA_TEXT_OF(x)

const char ApplicationTitle[] = VELMORA_APPLICATION_TITLE;

const char CaptionLabel1[] = "Име на компютъра:";
const char CaptionLabel2[] = "Описание:";
const char CaptionButton1[] = "Преглед...";
const char CaptionButton2[] = "Изход";
const char SaveDialogTitle[] = "Създаване на файл с хардуерна конфигурация";
const char SaveDialogFilter[] = "Хардуерна конфигурация (*.si)|*.si";
const char SaveDialogDefaultExt[] = "si";

const char MsgNameMissing[] =
    "Задайте името на този компютър, под което той ще се идентифицира пред "
    "лицензната система на Велмора.";
const char MsgInspectionFailed[] = "Грешка при инспектирането на хардуера.";
const char MsgSealKeyInvalid[] = "Ключът за запечатване на тази инсталация липсва или е невалиден.";
const char MsgWriteFailed[] = "Грешка при записа на файла с хадуерната информация.";
const char MsgWritten[] =
    "Файлът с хадуерната информация е създаден успешно. Изпратете го на "
    "Велмора, за да получите своя лиценз.";
const char MsgUnstableIdentity[] =
    "Внимание: серийният номер на тома идва от файлова система без трайна самоличност "
    "(overlay или друга анонимна файлова система, каквато има в контейнерите). Файлът ще "
    "престане да съответства на машината, когато контейнерът или файловата система бъдат "
    "създадени наново. Пуснете инспектора на хоста или на машина с истински диск.";
const char MsgOutOfMemory[] = "Няма достатъчно памет за завършване на операцията.";
const char MsgNoDisplay[] =
    "Не е открит дисплей, на който да се отвори прозорецът. Без дисплей "
    "инспекторът работи от командния ред:\n"
    "  velmora-inspector --name ИМЕ --output ФАЙЛ.si\n"
    "(вижте velmora-inspector --help).";

const char HelpSummary[] =
    "Velmora hardware inspector: writes the hardware configuration file\n"
    "(*.si) that a Velmora licence is issued for.";
const char HelpUsage[] =
    "Usage: velmora-inspector --name NAME --output FILE\n"
    "                         [--description TEXT | --description-file FILE]\n"
    "  or:  velmora-inspector --show FILE [--json]\n"
    "  or:  velmora-inspector --probe [--json]\n"
    "  or:  velmora-inspector --check FILE [--json]\n"
    "  or:  velmora-inspector                  (the window)";
const char HelpGroupWrite[] = "Writing a hardware configuration file:";
const char HelpGroupRead[] = "Reading a file and this machine:";
const char HelpGroupOther[] = "Other options:";
const char HelpHelp[] = "print this help, then exit";
const char HelpVersion[] = "print the version, then exit";
const char HelpName[] = "computer name, as the licence shows it";
const char HelpOutput[] = "the file to write (- for standard output)";
const char HelpDescription[] = "description of the computer";
const char HelpDescriptionFile[] = "read the description from FILE (- for stdin)";
const char HelpShow[] = "print what a hardware configuration file holds";
const char HelpProbe[] = "print what a run would seal, with its sources";
const char HelpCheck[] = "compare FILE's sealed block with this machine";
const char HelpJson[] = "print JSON instead (--show, --probe, --check)";
const char HelpNotes[] =
    "With no option the window opens.\n"
    "\n"
    "--output takes a new file or an existing regular file that you may write\n"
    "(a symbolic link is followed, the file it names replaced); - writes the\n"
    "file to standard output. Devices, pipes, sockets and folders are refused.\n"
    "--description-file reads at most " VELMORA_TEXT(VELMORA_DESCRIPTION_LIMIT_MIB) " MiB, --show and --check\n"
    "at most " VELMORA_TEXT(VELMORA_FILE_LIMIT_MIB) " MiB (any file written from such a description).\n"
    "\n"
    "--probe prints each device, where its values came from and whether they\n"
    "last: stable (a file-system UUID, a volume serial, the processor),\n"
    "unstable (an overlay or other anonymous file system, which a recreated\n"
    "container replaces) or absent (not read, not sealed). For example:\n"
    "  HDD (Hard disk drive): /dev/disk/by-uuid (/dev/disk/by-uuid/0b6f...), устойчив\n"
    "    SerialNumber=C4F19A2\n"
    "  CPU (Processor): CPUID (leaf 1), устойчив\n"
    "    Type=24A\n"
    "--check prints each record with the file's value, the machine's and a\n"
    "verdict, then whether the machine matches:\n"
    "  HDD SerialNumber: във файла C4F19A2, на машината 5E0A11B7 — различава се\n"
    "  CPU Type: във файла 24A, на машината 24A — съвпада\n"
    "  Машината се различава от файла: HDD.\n"
    "A batch run that seals an unstable value still writes the file, and warns\n"
    "on standard error that it stops matching once the container or file\n"
    "system is recreated.\n"
    "\n"
    "--json prints one JSON object instead:\n"
    "  --show   {\"file\", \"name\", \"description\", \"hardware_bytes\": 96}\n"
    "  --probe  {\"devices\": [{\"device\": \"HDD\", \"description\",\n"
    "            \"records\": {\"SerialNumber\": \"C4F19A2\"}, \"source\", \"detail\",\n"
    "            \"stability\": \"stable\"|\"unstable\"|\"absent\"}, ...]}\n"
    "  --check  {\"match\": false, \"differing\": [\"HDD\"], \"records\": [{\"device\",\n"
    "            \"record\", \"file\", \"machine\" (null where absent), \"match\"}]}\n"
    "\n"
    "Exit status:\n";

const char HelpEnvironment[] =
    "Environment:\n"
    "  HARDWARE_SEAL_KEY  the seal key of this deployment (15 letters and\n"
    "                     digits); overrides the key built into the program\n";

const char UsageNameAndOutput[] =
    "velmora-inspector: --name and --output are needed (or --show FILE)";
const char UsageOutputEmpty[] = "velmora-inspector: --output: the file name is empty";
const char UsageJsonAlone[] = "velmora-inspector: --json goes with --show, --probe or --check";
const char UsageTryHelp[] = "Try 'velmora-inspector --help' for more information.";
const char MsgNotTerminalEncoding[] = "Името или описанието не са в кодировката на терминала.";
const char MsgNulByte[] = "съдържа нулев байт";

std::string MsgInputTooLarge(uint32_t limitMiB) {
  return "по-голям е от " + std::to_string(limitMiB) + " MiB";
}

std::string MsgCannotRead(const std::string &quotedPath, const std::string &reason) {
  return "Файлът " + quotedPath + " не може да бъде прочетен: " + reason + ".";
}

std::string MsgNotConfigurationFile(const std::string &quotedPath, const std::string &reason) {
  return "Файлът " + quotedPath +
         " не е файл с хардуерна конфигурация, какъвто "
         "инспекторът записва: " +
         reason + ".";
}

std::string MsgDescriptionUnreadable(const std::string &quotedPath, const std::string &reason) {
  return "Файлът с описанието " + quotedPath + " не може да бъде прочетен: " + reason + ".";
}

std::string MsgStandardInputUnreadable(const std::string &reason) {
  return "Описанието от стандартния вход не може да бъде прочетено: " + reason + ".";
}

std::string MsgStandardOutputFailed(const std::string &reason) {
  return "Грешка при записа на стандартния изход: " + reason + ".";
}

std::string MsgShowFile(const std::string &path) { return "Файл: " + path; }
std::string MsgShowName(const std::string &name) { return "Име на компютъра: " + name; }
std::string MsgShowDescription(const std::string &description) {
  return "Описание: " + description;
}
std::string MsgShowHardware(uint32_t bytes) {
  return "Хардуерна информация: " + std::to_string(bytes) +
         " байта, запечатани (съдържанието им се чете само от Велмора)";
}

const char ReasonTooLarge[] = "файлът е твърде голям";
const char ReasonEndsInsideEntry[] = "текстът свършва по средата на запис";
const char ReasonNotTheThreeRecords[] =
    "очакват се точно записите MachineName, MachineDescr и Hardware";
const char ReasonHardwareNotSealedHex[] =
    "записът Hardware трябва да е непразен шестнадесетичен текст от цели 8-байтови блокове";
const char ReasonNotAsWritten[] = "байтовете не са във вида, в който инспекторът записва файла";

const char WordStable[] = "устойчив";
const char WordUnstable[] =
    "неустойчив (сменя се, когато контейнерът или файловата система бъдат създадени наново)";
const char WordAbsent[] = "липсва (не се запечатва)";

std::string MsgSealOtherKey(const std::string &quotedPath) {
  return "Хардуерната информация във файла " + quotedPath +
         " не се отваря с ключа на тази инсталация: най-вероятно е запечатана с "
         "друг ключ (от друга инсталация на инспектора).";
}

std::string MsgSealDamaged(const std::string &quotedPath) {
  return "Хардуерната информация във файла " + quotedPath +
         " не се отваря: файлът изглежда повреден (част от блоковете ѝ не се "
         "разшифроват до текст).";
}

std::string MsgSealMalformed(const std::string &quotedPath) {
  return "Хардуерната информация във файла " + quotedPath +
         " се разшифрова с ключа на тази инсталация, но не е описание на устройства, "
         "каквото инспекторът запечатва: файлът е променен или повреден.";
}

const char WordNoValue[] = "(няма)";
const char WordMissingOnMachine[] = "липсва на машината";
const char WordMissingInFile[] = "липсва във файла";
const char WordMatches[] = "съвпада";
const char WordDiffers[] = "различава се";

std::string MsgCheckRecord(const std::string &device, const std::string &record,
                           const std::string &fileValue, const std::string &machineValue,
                           const std::string &verdict) {
  return device + " " + record + ": във файла " + fileValue + ", на машината " + machineValue +
         " — " + verdict;
}

const char MsgMachineMatches[] = "Машината съвпада с файла.";

std::string MsgMachineDiffers(const std::string &devices) {
  return "Машината се различава от файла: " + devices + ".";
}

const char MsgWindowNotInstalled[] =
    "Прозорецът на инспектора не е инсталиран. Инсталирайте пакета "
    "velmora-inspector-gui (sudo apt install velmora-inspector-gui) или работете "
    "от командния ред:\n"
    "  velmora-inspector --name ИМЕ --output ФАЙЛ.si\n"
    "(вижте velmora-inspector --help).";

std::string MsgWindowModuleMissing(const std::string &module, const std::string &errors) {
  return "velmora-inspector: the window cannot be opened: its module " + module +
         " is missing or broken." + errors +
         "\nThe command line works without it; see velmora-inspector --help.";
}

std::string MsgFolderMissing(const std::string &folder) {
  return "Папката „" + folder + "“ не съществува.";
}

std::string ReasonText(const CStatus &status) {
  switch (status.Code()) {
    case CStatus::NotRegularFile:
      return "не е обикновен файл; устройства, канали, гнезда, папки и файловете в /proc не "
             "се заменят";
    case CStatus::LinkRefused:
      return "символната връзка не се следва: лежи в споделена папка с лепкав бит "
             "(като /tmp) и не принадлежи нито на собственика на папката, нито на "
             "този потребител";
    case CStatus::FolderLocked:
      return "в папката може само да се добавя или тя е неизменяема (chattr +a, +i): файл "
             "в нея не може да бъде преименуван или изтрит, затова нищо не се записва";
    case CStatus::Refused:
    case CStatus::Corrupt: return status.Reason();
    default: return SystemErrorText(status.Code());
  }
}

std::string MsgFileError(const CStatus &status) {
  std::string path =
      status.Path() == "-" ? std::string("стандартният изход") : PathText(status.Path());
  return path + ": " + ReasonText(status);
}

namespace {

std::string CodePoint(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", code);
  return text;
}

}  // namespace

std::string MsgNameControlCharacter(uint32_t code) {
  return "Името на компютъра съдържа управляващ знак (" + CodePoint(code) +
         "), който не може да бъде записан. Премахнете го.";
}

std::string MsgDescriptionControlCharacter(uint32_t code) {
  return "Описанието съдържа управляващ знак (" + CodePoint(code) +
         "); в него са позволени само табулации и нови редове. Премахнете го.";
}

std::string MsgCharacterRefused(const std::string &character, uint32_t codePoint) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", codePoint);
  return "Знакът „" + character + "“ (" + code + ") не може да бъде записан в кодовата таблица " +
         FileCodePageName() +
         ". "
         "Премахнете го от името и описанието на компютъра.";
}

std::string MsgNoTerminalConversion(const std::string &codeset) {
  return "Кодировката на терминала " + codeset +
         " не може да бъде преобразувана в UTF-8: липсва модулът gconv на glibc за нея. "
         "Инсталирайте го или пуснете инспектора с локал в UTF-8.";
}

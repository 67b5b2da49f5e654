/*
 * Holds the texts the program shows: window captions, command-line help, warnings, error messages
 * and the reasons inside them. Whole messages are capitalised and punctuated here, while the
 * Reason and Word constants and several functions give lower-case fragments that are placed into a
 * longer sentence. A function that takes a reason adds the colon before it and the full stop after
 * it, so a fragment must not bring its own. Functions with a quotedPath parameter insert it
 * unchanged and expect the quotation marks to be there already. Most texts are Bulgarian in UTF-8,
 * while the help and usage texts are English.
 */
#include "app/core/Messages.h"

#include <cstdio>

#include "app/core/ApplicationTitle.h"  // made by CMakeLists.txt
#include "base/Status.h"
#include "platform/TextCodec.h"

#define VELMORA_TEXT_OF(x) #x
// The second level is needed because # does not expand its operand. VELMORA_TEXT expands the
// argument first, so a limit macro defined as 16 gives "16"; VELMORA_TEXT_OF alone would give the
// macro's name.
#define VELMORA_TEXT(x) VELMORA_TEXT_OF(x)

// The macro has to be a string literal, as it initialises a char array.
const char ApplicationTitle[] = VELMORA_APPLICATION_TITLE;

const char CaptionLabel1[] = "Име на компютъра:";
const char CaptionLabel2[] = "Описание:";
const char CaptionButton1[] = "Преглед...";
const char CaptionButton2[] = "Изход";
const char CaptionQrButton[] = "QR код...";
const char QrDialogTitle[] = "QR код на файла";
const char QrDialogHint[] =
    "Сканирайте кода с телефон и изпратете получения текст на Велмора вместо файла.";
const char SaveDialogTitle[] = "Създаване на файл с хардуерна конфигурация";
// The part before the bar is the label the user reads, the part after it is the file pattern.
const char SaveDialogFilter[] = "Хардуерна конфигурация (*.si)|*.si";
// Written without the dot, unlike the pattern in the filter above.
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
// A complete paragraph, since IdentityWarning puts it first and appends the other warnings after a
// space.
const char MsgUnstableIdentity[] =
    "Внимание: серийният номер на тома идва от файлова система без трайна самоличност "
    "(overlay или друга анонимна файлова система, каквато има в контейнерите). Файлът ще "
    "престане да съответства на машината, когато контейнерът или файловата система бъдат "
    "създадени наново. Пуснете инспектора на хоста или на машина с истински диск.";
// machine goes between the parentheses as it is. IdentityWarning builds it from the hypervisor and
// the platform, with a comma between them when both are known.
std::string MsgHostDependentIdentity(const std::string &machine) {
  return "Внимание: това е виртуална машина (" + machine +
         "). Стойностите на процесора са тези на хоста: променят се, когато машината бъде "
         "преместена на хост от друг тип или преоразмерена, и тогава файлът престава да "
         "съответства на машината. Запазете типа на машината (инстанцията) или поискайте от "
         "Велмора лиценз за виртуална машина.";
}
const char MsgEmulatedIdentity[] =
    "Внимание: процесорът се вижда през емулатор и стойностите му са на емулатора: "
    "променят се с друг емулатор или с програма, родна за процесора, и тогава файлът "
    "престава да съответства на машината. Използвайте родната за процесора програма "
    "(например за ARM64), когато има такава.";
// device comes as the identifier with its description, such as "HDD (Hard disk drive)", and source
// as the place tried with its detail, or a question mark. Both go into the sentence unchanged,
// source inside parentheses that are added here.
std::string MsgDeviceNotSealed(const std::string &device, const std::string &source) {
  return "Внимание: " + device + " не можа да бъде прочетен (" + source +
         ") и не е запечатан: файлът описва машината само с останалите устройства (процесора) "
         "и съответства на всяка машина със същия процесор. Пуснете инспектора така, че "
         "velmora-inspector --probe да намира серийния номер на тома: на машина, чийто "
         "системен том е на локален диск, а не на FUSE или мрежова файлова система; на Linux "
         "като root или с инсталиран libblkid (пакета libblkid1).";
}
// Both arguments may be empty. Causes follow a colon and the contradiction becomes a sentence of
// its own; with neither, the text is the first sentence, its full stop and the closing advice. The
// full stops are added here, so the arguments come without them.
std::string MsgUnverifiedIdentity(const std::string &causes, const std::string &contradiction) {
  std::string text = "Внимание: стойностите, които са запечатани, не са потвърдени";
  if (!causes.empty()) text += ": " + causes;
  text += ".";
  if (!contradiction.empty()) text += " Ядрото оспорва тома: " + contradiction + ".";
  return text +
         " Файлът може да не съответства на тази машина. Пуснете инспектора извън "
         "собствено потребителско пространство от имена и с /dev на ядрото (devtmpfs).";
}
const char MsgOutOfMemory[] = "Няма достатъчно памет за завършване на операцията.";
const char MsgNoDisplay[] =
    "Не е открит дисплей, на който да се отвори прозорецът. Без дисплей "
    "инспекторът работи от командния ред:\n"
    "  velmora-inspector --name ИМЕ --output ФАЙЛ.si\n"
    "(вижте velmora-inspector --help).";

// The line breaks inside the help texts are part of their layout: the lines are broken by hand, so
// a longer wording has to be broken again.
const char HelpSummary[] =
    "Velmora hardware inspector: writes the hardware configuration file\n"
    "(*.si) that a Velmora licence is issued for.";
// The continuation line is indented to stand under the options of the first form, and the "or:"
// lines align with it in the same way.
const char HelpUsage[] =
    "Usage: velmora-inspector --name NAME --output FILE\n"
    "                         [--description TEXT | --description-file FILE]\n"
    "  or:  velmora-inspector --show FILE [--json]\n"
    "  or:  velmora-inspector --probe [--json]\n"
    "  or:  velmora-inspector --check FILE [--json]\n"
    "  or:  velmora-inspector --text FILE [--json]\n"
    "  or:  velmora-inspector --qr FILE [--png FILE]\n"
    "  or:  velmora-inspector --from-text TEXT --output FILE\n"
    "  or:  velmora-inspector                  (the window)";
const char HelpGroupWrite[] = "Writing a hardware configuration file:";
const char HelpGroupRead[] = "Reading a file and this machine:";
const char HelpGroupOffline[] = "Sending a file from a machine without network:";
const char HelpGroupOther[] = "Other options:";
// The option descriptions are single lines without a capital or a full stop; the option's own name
// is not part of them.
const char HelpHelp[] = "print this help, then exit";
const char HelpVersion[] = "print the version, then exit";
const char HelpName[] = "computer name, as the licence shows it";
const char HelpOutput[] = "the file to write (- for standard output)";
const char HelpDescription[] = "description of the computer";
const char HelpDescriptionFile[] = "read the description from FILE (- for stdin)";
const char HelpShow[] = "print what a hardware configuration file holds";
const char HelpProbe[] = "print what a run would seal, with its sources";
const char HelpCheck[] = "compare FILE's sealed block with this machine";
const char HelpJson[] = "print JSON: --show, --probe, --check, --text";
const char HelpTextForm[] = "print FILE's text form: its bytes on one line";
const char HelpQr[] = "print FILE's text form as a QR code";
const char HelpPng[] = "with --qr: write the QR code as a PNG picture";
const char HelpFromText[] = "the file back from its text form (- for stdin)";
// The two limits are spliced in by VELMORA_TEXT between adjacent literals, so the help follows a
// change of the macros. The sample lines for --probe and --check are copies of what the message
// functions below produce and must be changed along with them. The text ends at the heading "Exit
// status:", so the list of codes has to be printed right after it.
const char HelpNotes[] =
    "With no option the window opens.\n"
    "\n"
    "--output takes a new file, or an existing regular file that you may write\n"
    "in a folder you may write (a symbolic link is followed, the file it names\n"
    "replaced); - writes the file to standard output. Devices, pipes, sockets\n"
    "and folders are refused.\n"
    "--description-file reads at most " VELMORA_TEXT(VELMORA_DESCRIPTION_LIMIT_MIB) " MiB, --show and --check\n"
    "at most " VELMORA_TEXT(VELMORA_FILE_LIMIT_MIB) " MiB (any file written from such a description).\n"
    "\n"
    "--probe prints the machine's kind (physical, virtual machine with its\n"
    "hypervisor and cloud, container, emulated processor) and what told it,\n"
    "then each device, where its values came from and whether they last:\n"
    "stable (a file-system UUID, a volume serial, the processor; a virtual\n"
    "disk's serial follows its image), unstable (an overlay or other anonymous\n"
    "file system, which a recreated container replaces), host-dependent (a\n"
    "virtual machine's processor is the host's: it changes when the machine\n"
    "moves to another host type or is resized), emulated (a processor seen\n"
    "through an emulator) or absent (not read, not sealed). For example:\n"
    "  Машина: виртуална машина (хипервизор KVM, платформа Amazon EC2)\n"
    "    според: CPUID (leaf 0x40000000: KVMKVMKVM), /sys/class/dmi/id/sys_vendor\n"
    "  HDD (Hard disk drive): /dev/disk/by-uuid (/dev/disk/by-uuid/0b6f...), устойчив\n"
    "    SerialNumber=C4F19A2\n"
    "  CPU (Processor): CPUID (leaf 1), зависи от хоста (...)\n"
    "    Type=24A\n"
    "--check prints each record with the file's value, the machine's and a\n"
    "verdict, then whether the machine matches, and for each device that\n"
    "differs what most likely changed it (a suggestion, not a verdict):\n"
    "  HDD SerialNumber: във файла C4F19A2, на машината 5E0A11B7 — различава се\n"
    "  CPU Type: във файла 24A, на машината 24A — съвпада\n"
    "  Машината се различава от файла: HDD.\n"
    "    HDD: вероятно файловата система е създадена наново или дискът е ...\n"
    "A batch run that seals an unstable, host-dependent or emulated value\n"
    "still writes the file, and warns on standard error of what will make it\n"
    "stop matching and what to do about it.\n"
    "\n"
    "--json prints one JSON object instead:\n"
    "  --show   {\"file\", \"name\", \"description\", \"hardware_bytes\": 96}\n"
    "           (and \"file_bytes\", the path's bytes, when it is not UTF-8)\n"
    "  --probe  {\"machine\": {\"kind\": \"physical\"|\"virtual\"|\"container\"|\"emulated\",\n"
    "            \"hypervisor\", \"platform\" (null where unknown), \"container\",\n"
    "            \"sources\": [{\"source\", \"detail\"}]},\n"
    "            \"devices\": [{\"device\": \"HDD\", \"description\",\n"
    "            \"records\": {\"SerialNumber\": \"C4F19A2\"}, \"source\", \"detail\",\n"
    "            \"stability\": \"stable\"|\"unstable\"|\"host-dependent\"|\"emulated\"|\n"
    "            \"absent\"}, ...]}\n"
    "  --check  {\"match\": false, \"differing\": [\"HDD\"], \"records\": [{\"device\",\n"
    "            \"record\", \"file\", \"machine\" (null where absent), \"match\"}],\n"
    "            \"causes\": [{\"device\", \"cause\": \"host-generation\"|\"other-processor\"|\n"
    "            \"volume-renewed\"|\"not-read\"|\"unknown\"}]}\n"
    "  --text   {\"text\", \"qr_version\": 12 (null where no QR code holds it),\n"
    "            \"bytes\": 312}\n"
    "\n"
    "A machine without network sends its file as text: --text prints\n"
    "VELMORA-SI1: and base45 of the file's bytes (deflated where shorter) with\n"
    "a CRC-32, one line of the QR code's alphanumeric characters; --qr prints\n"
    "it as a QR code (half blocks where the terminal takes UTF-8, else ## and\n"
    "spaces), --png writes the code as a picture. --from-text takes the text,\n"
    "or the portal's address that carries it, back into the same bytes, and\n"
    "writes them only when they are a file that --show accepts.\n"
    "\n"
    "Exit status:\n";

const char HelpEnvironment[] =
    "Environment:\n"
    "  HARDWARE_SEAL_KEY  the seal key of this deployment (15 letters and\n"
    "                     digits); overrides the key built into the program\n";

// The usage errors begin with the program's name, so that a line on a shared error stream can be
// told apart. They have no line break at the end.
const char UsageNameAndOutput[] =
    "velmora-inspector: --name and --output are needed (or --show FILE)";
const char UsageOutputEmpty[] = "velmora-inspector: --output: the file name is empty";
const char UsageJsonAlone[] =
    "velmora-inspector: --json goes with --show, --probe, --check or --text";
const char UsageQrNotInThisProgram[] =
    "velmora-inspector: --qr and --png are not in this program (built without libqrencode); "
    "--text prints the same text form";
const char UsagePngEmpty[] = "velmora-inspector: --png: the file name is empty";
const char UsageTryHelp[] = "Try 'velmora-inspector --help' for more information.";
const char MsgNotTerminalEncoding[] = "Името или описанието не са в кодировката на терминала.";
// A fragment without a full stop, in the form that the reason parameters below take.
const char MsgNulByte[] = "съдържа нулев байт";

// Also a fragment for a reason parameter: a limit of 16 gives "по-голям е от 16 MiB".
std::string MsgInputTooLarge(uint32_t limitMiB) {
  return "по-голям е от " + std::to_string(limitMiB) + " MiB";
}

std::string MsgCannotRead(const std::string &quotedPath, const std::string &reason) {
  return "Файлът " + quotedPath + " не може да бъде прочетен: " + reason + ".";
}

// Differs from MsgCannotRead in that the file was read but its content was refused; the reason is
// one of the fragments that ReadConfigurationFile returns.
std::string MsgNotConfigurationFile(const std::string &quotedPath, const std::string &reason) {
  return "Файлът " + quotedPath +
         " не е файл с хардуерна конфигурация, какъвто "
         "инспекторът записва: " +
         reason + ".";
}

std::string MsgDescriptionUnreadable(const std::string &quotedPath, const std::string &reason) {
  return "Файлът с описанието " + quotedPath + " не може да бъде прочетен: " + reason + ".";
}

// Standard input has no path to quote, hence a text apart from MsgDescriptionUnreadable.
std::string MsgStandardInputUnreadable(const std::string &reason) {
  return "Описанието от стандартния вход не може да бъде прочетено: " + reason + ".";
}

std::string MsgStandardOutputFailed(const std::string &reason) {
  return "Грешка при записа на стандартния изход: " + reason + ".";
}

// For a text that cannot be turned back into bytes. MsgTextFormNotConfiguration is the next stage:
// the bytes came out, but they are no configuration file.
std::string MsgTextFormUnreadable(const std::string &reason) {
  return "Текстът не е текстовата форма на файл: " + reason + ".";
}

std::string MsgTextFormNotConfiguration(const std::string &reason) {
  return "Файлът от текста не е файл с хардуерна конфигурация, какъвто инспекторът записва: " +
         reason + ".";
}

// The reason is a fragment such as MsgQrTooLarge or MsgQrNotInThisProgram gives, and the full stop
// comes from here.
std::string MsgQrRefused(const std::string &quotedPath, const std::string &reason) {
  return "Файлът " + quotedPath + " не може да бъде показан като QR код: " + reason + ".";
}

// version is the QR code's version number, which tells its size in modules, not a version of the
// program.
std::string MsgQrWritten(const std::string &quotedPath, int version) {
  return "QR кодът е записан в " + quotedPath + " (версия " + std::to_string(version) + ").";
}

const char MsgQrWriteFailed[] = "Грешка при записа на QR кода.";

std::string MsgTextFormWritten(const std::string &quotedPath, size_t bytes) {
  return "Файлът " + quotedPath + " е записан: " + std::to_string(bytes) +
         " байта, същите като в текста.";
}

// The path is not quoted or escaped here, so a caller that needs it on one line has to pass it
// through Visible first. The same holds for the name and the description below.
std::string MsgShowFile(const std::string &path) { return "Файл: " + path; }
std::string MsgShowName(const std::string &name) { return "Име на компютъра: " + name; }
std::string MsgShowDescription(const std::string &description) {
  return "Описание: " + description;
}
// Counts the sealed bytes, not the characters in the file: a Hardware record of 192 hexadecimal
// digits is told as 96.
std::string MsgShowHardware(uint32_t bytes) {
  return "Хардуерна информация: " + std::to_string(bytes) +
         " байта, запечатани (съдържанието им се чете само от Велмора)";
}

// The reasons from here to ReasonNotAsWritten belong to ReadConfigurationFile, which returns them
// in a corruption status. This one is for a size that does not stay below UINT32_MAX.
const char ReasonTooLarge[] = "файлът е твърде голям";
const char ReasonEndsInsideEntry[] = "текстът свършва по средата на запис";
// Covers a wrong number of records, a wrong type and a wrong name or order alike, as the reader
// checks these together.
const char ReasonNotTheThreeRecords[] =
    "очакват се точно записите MachineName, MachineDescr и Hardware";
// Two digits make a byte, so blocks of 8 bytes mean a length divisible by 16. Lower-case digits
// are refused with this reason too.
const char ReasonHardwareNotSealedHex[] =
    "записът Hardware трябва да е непразен шестнадесетичен текст от цели 8-байтови блокове";
// The last check of the reader, reached when the records, the characters and the block are in
// order but writing the tree back gives other bytes.
const char ReasonNotAsWritten[] = "байтовете не са във вида, в който инспекторът записва файла";

// The words for a value's stability are fragments for a line that names the device and its source;
// the longer ones explain in parentheses what would change the value.
const char WordStable[] = "устойчив";
const char WordUnstable[] =
    "неустойчив (сменя се, когато контейнерът или файловата система бъдат създадени наново)";
const char WordAbsent[] = "липсва (не се запечатва)";
const char WordHostDependent[] =
    "зависи от хоста (процесорът на хоста: сменя се, когато машината бъде преместена на хост "
    "от друг тип или преоразмерена)";
const char WordEmulated[] =
    "емулиран (процесорът на емулатора: сменя се с емулатора или с родна за процесора програма)";
// Unlike the words above, this says how far the reading can be relied on, not how long the value
// lasts.
const char WordUnverified[] =
    "непотвърден (прочетен от файлове, които потребителят, пуснал програмата, може сам да е "
    "подредил, или оспорен от ядрото)";

// Gives the line for the machine's kind, then what is known of it in parentheses, then the
// container. A virtual machine under KVM with no known platform and no container reads "Машина:
// виртуална машина (хипервизор KVM)".
std::string MsgMachineKind(const CMachineKind &kind) {
  std::string text = "Машина: ";
  switch (kind.Kind()) {
    case MachineUnverified: text += "непотвърдена"; break;
    case MachineEmulated: text += "емулиран процесор"; break;
    case MachineVirtual: text += "виртуална машина"; break;
    case MachineContainer: text += "контейнер"; break;
    // Any kind without a case above is told as physical, so a new kind needs its own case.
    default: text += "физическа"; break;
  }
  std::string what;
  if (!kind.Hypervisor.empty()) what = "хипервизор " + kind.Hypervisor;
  // The parentheses on the right make a std::string first; without them two character pointers
  // would be added, which does not compile.
  if (!kind.Platform.empty()) what += (what.empty() ? "" : ", ") + ("платформа " + kind.Platform);
  if (!what.empty()) text += " (" + what + ")";
  // Container is kept apart from the kind, so a virtual machine can also be told as running in a
  // container. When the kind itself is the container, it is not said twice.
  if (kind.Container && kind.Kind() != MachineContainer) text += ", в контейнер";
  return text;
}

// The two leading spaces set the line under the one from MsgMachineKind, as in the sample in
// HelpNotes.
std::string MsgMachineSources(const std::string &sources) { return "  според: " + sources; }

// Joins the causes with "; ", each followed by its detail in parentheses. Without causes the
// result is empty, and MsgUnverifiedIdentity then leaves out its colon.
std::string MsgUnverifiedCauses(const CMachineKind &kind) {
  std::string text;
  for (EUnverifiedCause cause : kind.Unverified) {
    const char *why = nullptr;
    switch (cause) {
      case UnverifiedUserNamespace:
        why =
            "програмата работи в потребителско пространство от имена, различно от това на "
            "ядрото, където всеки потребител подрежда /dev и /sys, както пожелае";
        break;
      case UnverifiedNoUidMap:
        why = "картата на потребителските номера не се чете от proc на ядрото";
        break;
      // Takes every cause not listed above, so why is set on each path before it is made into a
      // string.
      default: why = "/dev не е devtmpfs на ядрото, а подреден от някого"; break;
    }
    text += (text.empty() ? "" : "; ") + std::string(why) + " (" +
            UnverifiedCauseDetail(cause, kind.Layout) + ")";
  }
  return text;
}

std::string MsgMachineUnverified(const std::string &causes) { return "  непотвърдена: " + causes; }

// Empty when the source is not contradicted, which callers can use as the test. Otherwise it sets
// the file's value against the kernel's and repeats the kernel's as the sealed one, so the text
// depends on the sealing code preferring KernelValue.
std::string MsgVolumeContradicted(const CValueSource &source) {
  if (!source.Contradicted) return std::string();
  std::string from = source.Name + (source.Detail.empty() ? "" : " (" + source.Detail + ")");
  std::string kernel = SerialText(source.KernelValue);
  return "серийният номер на тома според " + from + " е " + SerialText(source.FileValue) +
         ", а според ядрото (" + source.KernelName + ") е " + kernel + "; запечатан е " + kernel +
         ", защото никоя връзка и никое монтиране не променят стойността на ядрото";
}

// why is a fragment, such as the joined causes or a contradiction; the full stop is added here.
std::string MsgCheckUnverified(const std::string &why) {
  return "  Стойностите на машината не са потвърдени: " + why + ".";
}

// The first of three texts for a sealed block that does not open: this one for another key,
// MsgSealDamaged where a part of the blocks does not decrypt to text, MsgSealMalformed where
// decryption works but the result does not describe devices.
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

// Stands in the place of a value that one side lacks, so that the line of MsgCheckRecord keeps its
// shape.
const char WordNoValue[] = "(няма)";
// This and the next three are the verdicts that end a line of MsgCheckRecord.
const char WordMissingOnMachine[] = "липсва на машината";
const char WordMissingInFile[] = "липсва във файла";
const char WordMatches[] = "съвпада";
const char WordDiffers[] = "различава се";

// The values and the verdict are inserted as given; nothing is compared here. For example "HDD
// SerialNumber: във файла C4F19A2, на машината 5E0A11B7 — различава се".
std::string MsgCheckRecord(const std::string &device, const std::string &record,
                           const std::string &fileValue, const std::string &machineValue,
                           const std::string &verdict) {
  return device + " " + record + ": във файла " + fileValue + ", на машината " + machineValue +
         " — " + verdict;
}

// Returns an empty string for a cause without a text, so a caller must test for that or it prints
// a blank line.
std::string MsgLikelyCause(const std::string &device, ELikelyCause cause) {
  const char *why = nullptr;
  switch (cause) {
    case CauseHostGeneration:
      why = "вероятно виртуалната машина е преместена на хост с процесор от друго поколение";
      break;
    case CauseOtherProcessor: why = "вероятно друг процесор или емулатор"; break;
    case CauseVolumeRenewed:
      why =
          "вероятно файловата система е създадена наново или дискът е презаписан от образ "
          "или клониран";
      break;
    case CauseNotRead: why = "устройството не е прочетено на тази машина"; break;
    // Leaves before why is used, as a null pointer must not reach the concatenation below.
    default: return std::string();
  }
  return "  " + device + ": " + why + " (предположение, не присъда)";
}

const char MsgMachineMatches[] = "Машината съвпада с файла.";

// devices is the finished list of identifiers, such as "HDD"; the full stop follows it directly.
std::string MsgMachineDiffers(const std::string &devices) {
  return "Машината се различава от файла: " + devices + ".";
}

// For a program built without the window, so it points to other packages. MsgWindowNotInstalled is
// for an installation that lacks the window's package and names the command that adds it.
const char MsgWindowNotInThisProgram[] =
    "Тази програма е само командният ред: прозорецът е в пакета "
    "velmora-inspector-gui за Debian и Ubuntu и в инсталатора за Windows. "
    "Работете от командния ред:\n"
    "  velmora-inspector --name ИМЕ --output ФАЙЛ.si\n"
    "(вижте velmora-inspector --help).";
const char MsgWindowNotInstalled[] =
    "Прозорецът на инспектора не е инсталиран. Инсталирайте пакета "
    "velmora-inspector-gui (sudo apt install velmora-inspector-gui) или работете "
    "от командния ред:\n"
    "  velmora-inspector --name ИМЕ --output ФАЙЛ.si\n"
    "(вижте velmora-inspector --help).";

// errors follows the full stop with nothing between them, so it has to begin with its own space or
// line break, and may be empty.
std::string MsgWindowModuleMissing(const std::string &module, const std::string &errors) {
  return "velmora-inspector: the window cannot be opened: its module " + module +
         " is missing or broken." + errors +
         "\nThe command line works without it; see velmora-inspector --help.";
}

// Adds the quotation marks itself, so folder comes bare, unlike a quotedPath.
std::string MsgFolderMissing(const std::string &folder) {
  return "Папката „" + folder + "“ не съществува.";
}

// Gives a fragment without a full stop, fit for MsgFileError and the reason parameters above. The
// program's own codes have their texts here; the rest are looked up by the system.
std::string ReasonText(const CStatus &status) {
  switch (status.Code()) {
    case CStatus::NotRegularFile:
      return "не е обикновен файл; устройства, канали, гнезда, папки и файловете в /proc не "
             "се заменят";
    case CStatus::LinkRefused:
      return "символната връзка не се следва: лежи в споделена папка с лепкав бит "
             "(като /tmp) и не принадлежи нито на собственика на папката, нито на "
             "този потребител";
    case CStatus::ForeignFileRefused:
      return "файлът не се заменя: лежи в споделена папка с лепкав бит (като /tmp) и не "
             "принадлежи нито на собственика на папката, нито на този потребител (правилото "
             "protected_regular на ядрото, приложено и към преименуването)";
    case CStatus::FolderLocked:
      return "в папката може само да се добавя или тя е неизменяема (chattr +a, +i): файл "
             "в нея не може да бъде преименуван или изтрит, затова нищо не се записва";
    case CStatus::Refused:
    // These two carry their reason with them, as the corruptions from ReadConfigurationFile do, so
    // it is passed on unchanged.
    case CStatus::Corrupt: return status.Reason();
    // Any other code is taken for a system error number. A new code of the program's own needs a
    // case above, or it would be looked up as one.
    default: return SystemErrorText(status.Code());
  }
}

// Gives "path: reason" on one line without a full stop; RunInspection sets it under
// MsgWriteFailed. The path "-" is told in words, as the user knows it as standard output and not
// as a file.
std::string MsgFileError(const CStatus &status) {
  std::string path =
      status.Path() == "-" ? std::string("стандартният изход") : PathText(status.Path());
  return path + ": " + ReasonText(status);
}

namespace {

// At least four digits, padded with zeros: 7 gives U+0007 and 0x1F600 gives U+1F600. The longest
// result, eight digits, takes 11 bytes with its terminator, so 16 are enough.
std::string CodePoint(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", code);
  return text;
}

}  // namespace

// A control character has no shape to show, so the message names it by its code point, the value
// that ControlCharacter returned.
std::string MsgNameControlCharacter(uint32_t code) {
  return "Името на компютъра съдържа управляващ знак (" + CodePoint(code) +
         "), който не може да бъде записан. Премахнете го.";
}

// Tells the user what is allowed, and so must agree with the list "\t\r\n" that ToFileTexts passes
// to ControlCharacter.
std::string MsgDescriptionControlCharacter(uint32_t code) {
  return "Описанието съдържа управляващ знак (" + CodePoint(code) +
         "); в него са позволени само табулации и нови редове. Премахнете го.";
}

// record must not be null, since a std::string is made from it. FindControlCharacter sets it
// whenever it returns true.
std::string ReasonControlCharacter(const char *record, uint32_t code) {
  return std::string("записът ") + record + " съдържа управляващ знак (" + CodePoint(code) +
         "), какъвто инспекторът не записва там";
}

const char ReasonNotTextForm[] = "не е текстова форма на файл на Велмора";

// version is text, not a number, so that whatever stood in its place can be shown. The version the
// program reads is written out in the sentence and must be changed with the reader.
std::string ReasonTextFormVersion(const std::string &version) {
  return "текстовата форма е версия " + version + ", а програмата чете версия 1";
}

// The position is printed as given, with no one added, so the caller decides where counting
// starts. The same holds for the other positions below.
std::string ReasonTextFormCharacter(size_t position) {
  return "повреден е: знак " + std::to_string(position) + " не е знак на base45";
}

// For characters that are valid one by one but together make no value: in base45 three characters
// can spell more than the 65535 that two bytes hold. The range reads as including last.
std::string ReasonTextFormGroup(size_t first, size_t last) {
  return "повреден е: знаци " + std::to_string(first) + "–" + std::to_string(last) +
         " не са стойност на base45";
}

// In a percent-encoded address %20 is a space and %25 a percent sign, both of them characters of
// base45's alphabet that an address cannot carry as they are.
std::string ReasonTextFormBadEscape(size_t position) {
  return "повреден е: знак " + std::to_string(position) + " е „%“, без 20 или 25 след него";
}

const char ReasonTextFormTruncated[] = "непълен е: текстът свършва преждевременно";

// Shows the number found, since a method the program does not know has no name to give.
std::string ReasonTextFormMethod(uint32_t method) {
  return "повреден е: непознат начин на пакетиране " + std::to_string(method);
}

const char ReasonTextFormNotInflating[] = "повреден е: пакетираните данни не се разпакетират";
// Apart from ReasonTextFormNotInflating: here the packed data was complete, and characters were
// left over after it.
const char ReasonTextFormTrailing[] = "повреден е: след пакетираните данни има още знаци";
const char ReasonTextFormCheck[] = "повреден е: контролната сума не съвпада";

// The packed size is mentioned when it differs from the file's: 5000 and 3000 give "файлът е 5000
// байта (пакетиран 3000)", while 300 and 300 give "файлът е 300 байта". It is a fragment without a
// full stop, to be used as a reason.
std::string MsgQrTooLarge(size_t fileBytes, size_t packedBytes, uint32_t limitBytes) {
  std::string size = std::to_string(fileBytes) + " байта";
  if (packedBytes != fileBytes) size += " (пакетиран " + std::to_string(packedBytes) + ")";
  return "файлът е " + size + ", а един QR код побира файл от най-много " +
         std::to_string(limitBytes) + " байта: изпратете самия файл";
}

const char MsgQrNotInThisProgram[] = "тази програма е без QR кодове (без libqrencode)";

// Shows the character itself and its code point, as a character that looks like another, or is
// invisible, could not be found by sight alone. The code page's name comes from FileCodePageName,
// so the text follows the codec.
std::string MsgCharacterRefused(const std::string &character, uint32_t codePoint) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", codePoint);
  return "Знакът „" + character + "“ (" + code + ") не може да бъде записан в кодовата таблица " +
         FileCodePageName() +
         ". "
         "Премахнете го от името и описанието на компютъра.";
}

// Here the path is at fault, not the name or the description, so the advice is to choose another
// path. quotedPath brings its quotation marks, while those around the character are added here.
std::string MsgPathCharacterRefused(const std::string &quotedPath, const std::string &character,
                                    uint32_t codePoint) {
  return "Пътят " + quotedPath + " съдържа знака „" + character + "“ (" + CodePoint(codePoint) +
         "), който кодовата таблица " + FileCodePageName() +
         " на системата не може да представи, затова файлът не може да бъде отворен. Изберете "
         "път без него.";
}

// For a program that relies on glibc's converters, where installing the lacking module is a
// remedy. MsgCodesetNotConverted is for one with a fixed set of encodings, where the remedy is
// another locale.
std::string MsgNoTerminalConversion(const std::string &codeset) {
  return "Кодировката на терминала " + codeset +
         " не може да бъде преобразувана в UTF-8: липсва модулът gconv на glibc за нея. "
         "Инсталирайте го или пуснете инспектора с локал в UTF-8.";
}

// names is the finished list of encodings the program converts, inserted as it is.
std::string MsgCodesetNotConverted(const std::string &codeset, const std::string &names) {
  return "Кодировката на терминала " + codeset +
         " не може да бъде преобразувана в UTF-8: тази програма преобразува само " + names +
         " и не зарежда код на системата. Пуснете инспектора с локал в една от тях.";
}

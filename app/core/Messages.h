// Every text the inspector shows, in UTF-8: the windows' captions, the
// messages of the workflow, the command line's help and messages. The
// windows show them as they are; the command line converts them to the
// terminal's encoding.
#ifndef VELMORA_APP_CORE_MESSAGES_H
#define VELMORA_APP_CORE_MESSAGES_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "hardware/HardwareCheck.h"
#include "hardware/MachineReport.h"
#include "platform/MachineKind.h"

// The title of the windows and of every message box.
extern const char ApplicationTitle[];

// The window's captions, as TMainForm's controls are named.
extern const char CaptionLabel1[];   // before CompNameEdit
extern const char CaptionLabel2[];   // above CompDescrMemo
extern const char CaptionButton1[];  // runs the inspection
extern const char CaptionButton2[];  // closes the window
// The success message's button that shows the file as a QR code, and that
// code's window: its title and the line under the code.
extern const char CaptionQrButton[];
extern const char QrDialogTitle[];
extern const char QrDialogHint[];
// The save dialog's title, filter ("description|pattern") and default
// extension.
extern const char SaveDialogTitle[];
extern const char SaveDialogFilter[];
extern const char SaveDialogDefaultExt[];

// The workflow's messages.
extern const char MsgNameMissing[];
extern const char MsgInspectionFailed[];
extern const char MsgSealKeyInvalid[];
extern const char MsgWriteFailed[];
extern const char MsgWritten[];
extern const char MsgOutOfMemory[];
extern const char MsgNoDisplay[];
// The second line of MsgWritten when a sealed value will not last: the
// volume's in a container; a virtual machine's processor (machine names the
// hypervisor, and the platform where known); a processor seen through an
// emulator; a device that could not be read, and so is not sealed (device
// as --probe names it, source where it looked). Several stand on that line
// one after another.
extern const char MsgUnstableIdentity[];
std::string MsgHostDependentIdentity(const std::string &machine);
extern const char MsgEmulatedIdentity[];
std::string MsgDeviceNotSealed(const std::string &device, const std::string &source);
// The same line where a sealed value is unverified: causes is
// MsgUnverifiedCauses' text (empty where only the kernel contradicted the
// volume's files), contradiction MsgVolumeContradicted's (empty where it
// did not).
std::string MsgUnverifiedIdentity(const std::string &causes, const std::string &contradiction);

// The command line's help: its summary, each option's line, and the part
// after the options (the exit statuses among it).
extern const char HelpSummary[];
extern const char HelpUsage[];  // a usage line per mode
extern const char HelpGroupWrite[];
extern const char HelpGroupRead[];
extern const char HelpGroupOffline[];
extern const char HelpGroupOther[];
extern const char HelpHelp[];
extern const char HelpVersion[];
extern const char HelpName[];
extern const char HelpOutput[];
extern const char HelpDescription[];
extern const char HelpDescriptionFile[];
extern const char HelpShow[];
extern const char HelpProbe[];
extern const char HelpCheck[];
extern const char HelpJson[];
extern const char HelpTextForm[];
extern const char HelpQr[];
extern const char HelpPng[];
extern const char HelpFromText[];
// --help's notes, up to the heading of the exit statuses, whose table
// (app/cli/ExitStatus.txt) follows them; then the environment.
extern const char HelpNotes[];
extern const char HelpEnvironment[];

// The command line's own messages. Paths come quoted and safe for the
// terminal; reasons are whole clauses without the final stop.
extern const char UsageNameAndOutput[];
extern const char UsageOutputEmpty[];
extern const char UsageJsonAlone[];
extern const char UsageQrNotInThisProgram[];
extern const char UsagePngEmpty[];
extern const char UsageTryHelp[];
extern const char MsgNotTerminalEncoding[];
extern const char MsgNulByte[];
// The reason given for an input past its limit.
std::string MsgInputTooLarge(uint32_t limitMiB);
std::string MsgCannotRead(const std::string &quotedPath, const std::string &reason);
std::string MsgNotConfigurationFile(const std::string &quotedPath, const std::string &reason);
std::string MsgDescriptionUnreadable(const std::string &quotedPath, const std::string &reason);
std::string MsgStandardInputUnreadable(const std::string &reason);
std::string MsgStandardOutputFailed(const std::string &reason);
// --text, --qr and --from-text: a text that is not a file's text form
// (reason: TextForm's), or whose file is not one the inspector writes; a
// file too large for one QR code (reason: MakeFileQrCode's); the QR code's
// picture written, or not (the status's path and reason); the file written
// from a text form.
std::string MsgTextFormUnreadable(const std::string &reason);
std::string MsgTextFormNotConfiguration(const std::string &reason);
std::string MsgQrRefused(const std::string &quotedPath, const std::string &reason);
std::string MsgQrWritten(const std::string &quotedPath, int version);
extern const char MsgQrWriteFailed[];
std::string MsgTextFormWritten(const std::string &quotedPath, size_t bytes);
// What --show prints of a file: its lines, in order.
std::string MsgShowFile(const std::string &path);
std::string MsgShowName(const std::string &name);
std::string MsgShowDescription(const std::string &description);
std::string MsgShowHardware(uint32_t bytes);

// Why a file is not a configuration file as the inspector writes it.
extern const char ReasonTooLarge[];
extern const char ReasonEndsInsideEntry[];
extern const char ReasonNotTheThreeRecords[];
extern const char ReasonHardwareNotSealedHex[];
extern const char ReasonNotAsWritten[];
// A control character (code) in the record MachineName or MachineDescr
// that the writer never writes there.
std::string ReasonControlCharacter(const char *record, uint32_t code);

// Why a text is not the text form of a file (app/core/TextForm.h): not one
// at all, another version of it, a character (position from 1) that is not
// base45, a group of characters (first to last) above base45's values, an
// address form's "%" without 20 or 25, a text cut short, a method of
// packing this program does not know, packed data that do not unpack, or
// bytes after them, a check that does not match, and a text the program
// would have written otherwise.
extern const char ReasonNotTextForm[];
std::string ReasonTextFormVersion(const std::string &version);
std::string ReasonTextFormCharacter(size_t position);
std::string ReasonTextFormGroup(size_t first, size_t last);
std::string ReasonTextFormBadEscape(size_t position);
extern const char ReasonTextFormTruncated[];
std::string ReasonTextFormMethod(uint32_t method);
extern const char ReasonTextFormNotInflating[];
extern const char ReasonTextFormTrailing[];
extern const char ReasonTextFormCheck[];

// What --probe says of a device's values: they last, they go with the
// container, they were not read, they are the host's, or the emulator's.
extern const char WordStable[];
extern const char WordUnstable[];
extern const char WordAbsent[];
extern const char WordHostDependent[];
extern const char WordEmulated[];
extern const char WordUnverified[];

// --probe's first lines: the machine's kind (with its hypervisor and
// platform, and whether it is a container), then what told it.
std::string MsgMachineKind(const CMachineKind &kind);
std::string MsgMachineSources(const std::string &sources);
// Why the machine is unverified, as a clause naming each of kind.Unverified
// with what was read (UnverifiedCauseDetail); empty where it is verified.
std::string MsgUnverifiedCauses(const CMachineKind &kind);
// --probe's line under the kind of an unverified machine.
std::string MsgMachineUnverified(const std::string &causes);
// Where the kernel's reading of the volume contradicts its files
// (source.Contradicted): what the files gave, what the kernel gave, which
// is sealed, and why; empty where it does not.
std::string MsgVolumeContradicted(const CValueSource &source);
// --check's line under the verdict where the machine's values are unverified.
std::string MsgCheckUnverified(const std::string &why);

// What --check prints: its refusals, a line per record, the verdict.
std::string MsgSealOtherKey(const std::string &quotedPath);
std::string MsgSealDamaged(const std::string &quotedPath);
std::string MsgSealMalformed(const std::string &quotedPath);
extern const char WordNoValue[];  // a value that is absent
extern const char WordMissingOnMachine[];
extern const char WordMissingInFile[];
extern const char WordMatches[];
extern const char WordDiffers[];
// The line under the verdict for a device that differs: what most likely
// changed it. Empty for a cause without a text.
std::string MsgLikelyCause(const std::string &device, ELikelyCause cause);
std::string MsgCheckRecord(const std::string &device, const std::string &record,
                           const std::string &fileValue, const std::string &machineValue,
                           const std::string &verdict);
extern const char MsgMachineMatches[];
std::string MsgMachineDiffers(const std::string &devices);

// A file's QR code: too large for one (the file's size, packed where
// deflate shortened it, and the largest file that fits), or not in this
// program (built without libqrencode).
std::string MsgQrTooLarge(size_t fileBytes, size_t packedBytes, uint32_t limitBytes);
extern const char MsgQrNotInThisProgram[];

// The program's words when its window module is not installed at all (a
// command-line install), and when it is there but cannot be loaded.
extern const char MsgWindowNotInstalled[];
// The static program's, which has no window.
extern const char MsgWindowNotInThisProgram[];
std::string MsgWindowModuleMissing(const std::string &module, const std::string &errors);

// The save dialog's warning that the folder of the typed name is missing.
std::string MsgFolderMissing(const std::string &folder);

class CStatus;

// Why an operation failed, as a clause: the system's reason in the system's
// language where it has one, or the status's own reason.
std::string ReasonText(const CStatus &status);
// The line under MsgWriteFailed: the path and the reason ("-" is standard
// output).
std::string MsgFileError(const CStatus &status);

// The refusal of a control character (C0, DEL, C1) in the name, or of one
// other than tab and line breaks in the description; names its code point.
std::string MsgNameControlCharacter(uint32_t code);
std::string MsgDescriptionControlCharacter(uint32_t code);

// The refusal of a character that the file's code page cannot hold; names the
// character (as UTF-8) and its code point.
std::string MsgCharacterRefused(const std::string &character, uint32_t codePoint);
// The refusal of a path (quoted, UTF-8) that the system's file calls cannot
// take as it stands: on Windows a character the ANSI code page lacks.
std::string MsgPathCharacterRefused(const std::string &quotedPath, const std::string &character,
                                    uint32_t codePoint);

// The refusal of the command line's text where the system has no conversion
// from the terminal's codeset (glibc's gconv module for it is missing).
std::string MsgNoTerminalConversion(const std::string &codeset);
// The same where the program converts only the codesets it has tables for
// (the static program), which names names.
std::string MsgCodesetNotConverted(const std::string &codeset, const std::string &names);

#endif

/*
 * Turns a typed name and description and the inspected hardware into a written configuration file,
 * speaking to the user through CInspectionUi. The texts are checked and converted before the save
 * dialog opens; after it the machine is inspected and sealed, three records are set in a fixed
 * order, and the document goes to a named file or an open descriptor. A stage that fails shows its
 * message and ends the run with its own result, while cancelling is silent. After a successful
 * write, the report that the inspection filled decides which warnings follow the success text.
 */
#include "app/core/InspectionWorkflow.h"

#include <cstring>
#include <new>

#include "app/core/Messages.h"
#include "base/BasicStream.h"
#include "hardware/HardwareSealKey.h"
#include "hardware/Seal.h"
#include "hardware/MachineReport.h"
#include "hardware/VelMachineInfo.h"
#include "platform/Platform.h"
#include "platform/TextCodec.h"
#include "platform/Utf8.h"
#include "si/SISection.h"
#include "si/SITextParser.h"

uint32_t ControlCharacter(const std::string &utf8, const char *allowed) {
  for (size_t i = 0; i < utf8.size(); i++) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // Bytes from 0x80 up are left to the C2 test below, since a continuation byte such as 90 in D0
    // 90 would otherwise pass for a C1 control. Zero has its own test because strchr also finds
    // the terminator of allowed and would let it through.
    if (c < 0x80 && IsControlCode(c) && (c == 0 || std::strchr(allowed, c) == nullptr)) return c;
    // A C1 control, U+0080 to U+009F, is C2 80 to C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < utf8.size()) {
      unsigned char next = static_cast<unsigned char>(utf8[i + 1]);
      // After C2 the second byte equals the code point: C2 85 is U+0085 and is returned, C2 A0 is
      // U+00A0 and is no control.
      if (IsControlCode(next)) return next;
    }
  }
  return 0;
}

bool ToFileTexts(const std::string &nameUtf8, const std::string &descriptionUtf8, std::string *name,
                 std::string *description, std::string *message) {
  if (uint32_t code = ControlCharacter(nameUtf8, "")) {
    *message = MsgNameControlCharacter(code);
    return false;
  }
  if (uint32_t code = ControlCharacter(descriptionUtf8, "\t\r\n")) {
    *message = MsgDescriptionControlCharacter(code);
    return false;
  }
  // A refused name stops the chain, so message tells of one text and the description is then not
  // converted.
  return ToFileText(nameUtf8, name, message) && ToFileText(descriptionUtf8, description, message);
}

bool ToFileText(const std::string &utf8, std::string *text, std::string *message) {
  std::string refused;
  uint32_t codePoint = 0;
  if (Utf8ToFileText(utf8, text, &refused, &codePoint)) return true;
  *message = MsgCharacterRefused(refused, codePoint);
  return false;
}

namespace {

// What will make the file stop matching the machine, on one line.
std::string IdentityWarning(const CMachineReport &report) {
  std::string warning;
  if (report.HasUnstableValue()) warning = MsgUnstableIdentity;
  std::string machine = report.Machine.Hypervisor;
  if (!report.Machine.Platform.empty())
    machine += (machine.empty() ? "" : ", ") + report.Machine.Platform;
  if (report.HasHostDependentValue())
    warning += (warning.empty() ? "" : " ") + MsgHostDependentIdentity(machine);
  if (report.HasEmulatedValue())
    warning += (warning.empty() ? "" : " ") + std::string(MsgEmulatedIdentity);
  for (const CDeviceReport &device : report.Devices) {
    // An absent device adds a sentence of its own, with a question mark where its source has no
    // name.
    if (device.Source.Stability != ValueAbsent) continue;
    const CValueSource &source = device.Source;
    std::string where = source.Name.empty() ? std::string("?") : source.Name;
    if (!source.Detail.empty()) where += ", " + source.Detail;
    warning += (warning.empty() ? "" : " ") +
               MsgDeviceNotSealed(device.Id + " (" + device.Description + ")", where);
  }
  if (report.HasUnverifiedValue()) {
    std::string contradiction;
    // The loop does not stop at a match, so of several contradicted devices the last one is told.
    for (const CDeviceReport &device : report.Devices)
      if (device.Source.Contradicted) contradiction = MsgVolumeContradicted(device.Source);
    warning += (warning.empty() ? "" : " ") +
               MsgUnverifiedIdentity(MsgUnverifiedCauses(report.Machine), contradiction);
  }
  return warning;
}

// The same bytes SaveToFile writes, to a descriptor the target names.
CStatus WriteToStream(CSITextParser *writer, CSISection *output, int descriptor,
                      const std::string &target) {
  writer->WriteDocument(output);
  CBasicStream *stream = writer->GetStream();
  return CPlatform::Current()->WriteStream(descriptor, target.c_str(), stream->GetBuffer(),
                                           stream->GetSize());
}

}  // namespace

EInspectionResult RunInspection(CInspectionUi *ui, CMachineReport *report) {
  std::string nameText = ui->GetNameText();
  if (nameText.empty()) {
    ui->ShowMessage(MsgNameMissing);
    return InspectionNoName;
  }
  std::string descriptionText = ui->GetDescriptionText();
  // Refuse what the file cannot carry before anything is asked or probed.
  std::string name, description;
  std::string message;
  if (!ToFileTexts(nameText, descriptionText, &name, &description, &message)) {
    ui->ShowMessage(message);
    return InspectionBadCharacter;
  }
  // The description is held once from here on: a large one would otherwise
  // be in memory three times over when the file is written.
  std::string().swap(descriptionText);
  if (!ui->ExecuteSaveDialog()) return InspectionCancelled;

  CSITextParser writer(4096);
  CSISection output;
  CVelMachineInfo machine;
  CBasicStream hardware(4096, nullptr);

  CMachineReport ownReport;
  // IdentityWarning needs the report after the write, so a run without a caller's report fills a
  // local one.
  if (report == nullptr) report = &ownReport;
  machine.InspectMachine(report);
  ESealKeyStatus keyStatus = SealKeyValid;
  if (SealHardware(&machine, &hardware, 0, &keyStatus) != SealDone) {
    // keyStatus starts as valid, so the line about the key is added when SealHardware has changed
    // it.
    std::string text = MsgInspectionFailed;
    if (keyStatus != SealKeyValid) text += std::string("\n") + MsgSealKeyInvalid;
    ui->ShowMessage(text);
    return InspectionSealFailed;
  }

  output.SetRecord("MachineName", name.c_str());
  output.SetRecord("MachineDescr", description.c_str());
  std::string().swap(description);
  {
    // The block ends the life of the hexadecimal text, two characters for each sealed byte, before
    // the save.
    ULCharHolder hex = HexEncode(hardware.GetBuffer(), hardware.GetSize());
    output.SetRecord("Hardware", hex.Get());
  }

  std::string fileName = ui->GetFileName();
  CStatus status;
  int descriptor = CPlatform::Current()->StreamDescriptor(fileName.c_str());
  if (descriptor >= 0)
    status = WriteToStream(&writer, &output, descriptor, fileName);
  else
    SaveSIText(fileName.c_str(), &output, &status);
  if (status.IsOk()) {
    std::string text = MsgWritten, warning = IdentityWarning(*report);
    if (!warning.empty()) text += "\n" + warning;
    ui->ShowWritten(text, fileName);
    ui->Close();
    return InspectionWritten;
  }
  std::string text = MsgWriteFailed;
  if (!status.Path().empty()) text += "\n" + MsgFileError(status);
  ui->ShowMessage(text);
  return InspectionWriteFailed;
}

EInspectionResult RunInspectionReportingMemory(CInspectionUi *ui) {
  // Both handlers are empty so that they meet at the one message below, after the run's locals are
  // destroyed. Other exceptions pass on to the caller.
  try {
    return RunInspection(ui);
  } catch (const EBasicStream &) {
  } catch (const std::bad_alloc &) {
  }
  // What took the memory is gone by now; the message needs little.
  ui->ShowMessage(MsgOutOfMemory);
  return InspectionOutOfMemory;
}

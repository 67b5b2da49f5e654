#include "app/core/InspectionWorkflow.h"

#include <new>

#include "app/core/Messages.h"
#include "app/core/TextCodec.h"
#include "base/BasicStream.h"
#include "hardware/HardwareSealKey.h"
#include "hardware/Seal.h"
#include "hardware/MachineReport.h"
#include "hardware/VelMachineInfo.h"
#include "platform/Platform.h"
#include "si/SISection.h"
#include "si/SITextParser.h"

bool ToFileText(const std::string &utf8, std::string *text, std::string *message) {
  std::string refused;
  uint32_t codePoint = 0;
  if (Utf8ToFileText(utf8, text, &refused, &codePoint)) return true;
  *message = MsgCharacterRefused(refused, codePoint);
  return false;
}

namespace {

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
  std::string message = MsgControlCharacter(nameText, descriptionText);
  if (message.empty() && ToFileText(nameText, &name, &message))
    ToFileText(descriptionText, &description, &message);
  if (!message.empty()) {
    ui->ShowMessage(message);
    return InspectionBadCharacter;
  }
  if (!ui->ExecuteSaveDialog()) return InspectionCancelled;

  CSITextParser writer(4096);
  CSISection output;
  CVelMachineInfo machine;
  CBasicStream hardware(4096, nullptr);

  CMachineReport ownReport;
  if (report == nullptr) report = &ownReport;
  machine.InspectMachine(report);
  ESealKeyStatus keyStatus = SealKeyValid;
  if (SealHardware(&machine, &hardware, 0, &keyStatus) != SealDone) {
    std::string text = MsgInspectionFailed;
    if (keyStatus != SealKeyValid) text += std::string("\n") + MsgSealKeyInvalid;
    ui->ShowMessage(text);
    return InspectionSealFailed;
  }

  output.SetRecord("MachineName", name.c_str());
  output.SetRecord("MachineDescr", description.c_str());
  {
    ULCharHolder hex = HexEncode(hardware.GetBuffer(), hardware.GetSize());
    output.SetRecord("Hardware", hex.Get());
  }

  std::string fileName = ui->GetFileName();
  CStatus status;
  int descriptor = CPlatform::Current()->StreamDescriptor(fileName.c_str());
  if (descriptor >= 0)
    status = WriteToStream(&writer, &output, descriptor, fileName);
  else
    writer.SaveToFile(fileName.c_str(), &output, &status);
  if (status.IsOk()) {
    std::string text = MsgWritten;
    if (report->HasUnstableValue()) text += std::string("\n") + MsgUnstableIdentity;
    ui->ShowMessage(text);
    ui->Close();
    return InspectionWritten;
  }
  std::string text = MsgWriteFailed;
  if (!status.Path().empty()) text += "\n" + MsgFileError(status);
  ui->ShowMessage(text);
  return InspectionWriteFailed;
}

EInspectionResult RunInspectionReportingMemory(CInspectionUi *ui) {
  try {
    return RunInspection(ui);
  } catch (const EBasicStream &) {
  } catch (const std::bad_alloc &) {
  }
  // What took the memory is gone by now; the message needs little.
  ui->ShowMessage(MsgOutOfMemory);
  return InspectionOutOfMemory;
}

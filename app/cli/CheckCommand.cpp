/*
 * Compares the hardware description sealed in a file with one taken from this machine now.
 * RunCheck reads the file, opens its sealed block, inspects the machine and has
 * CompareDescriptions judge the records; LikelyCauses then reduces the differences to devices. A
 * file that cannot be read or opened ends the run before the machine is inspected. The list of
 * causes decides both the closing verdict and the exit status, so the text and JSON forms return
 * the same status.
 */
#include "app/cli/CheckCommand.h"

#include <ostream>
#include <string>
#include <vector>

#include "app/cli/ExitStatus.h"
#include "app/cli/Input.h"
#include "app/cli/JsonOutput.h"
#include "app/cli/Terminal.h"
#include "app/core/ConfigurationFile.h"
#include "app/core/Messages.h"
#include "hardware/HardwareCheck.h"
#include "hardware/MachineReport.h"
#include "hardware/VelMachineInfo.h"
#include "platform/TextCodec.h"

namespace {

std::string ValueText(bool present, const std::string &value) {
  return present ? Visible(value) : std::string(WordNoValue);
}

std::string VerdictText(const CRecordVerdict &verdict) {
  // Absence is settled before the values are compared, and a record absent on both sides is
  // reported as missing on the machine.
  if (!verdict.OnMachine) return WordMissingOnMachine;
  if (!verdict.InFile) return WordMissingInFile;
  return verdict.Match() ? WordMatches : WordDiffers;
}

}  // namespace

int RunCheck(const std::string &path, bool json, CTerminal &terminal) {
  CConfigurationSummary summary;
  std::string hex;
  CStatus status = ReadConfigurationInput(path, &summary, &hex);
  if (!status.IsOk()) {
    terminal.Err(InputFailureText(status));
    return ExitInspectionFailed;
  }
  CSISection sealed;
  // Only UnsealOpened goes on, with sealed filled; each other result prints its own message, and
  // those without a case are reported as damage.
  switch (UnsealHardware(hex.c_str(), &sealed)) {
    case UnsealOpened: break;
    case UnsealKeyInvalid: terminal.Err(MsgSealKeyInvalid); return ExitInspectionFailed;
    case UnsealOtherKey: terminal.Err(MsgSealOtherKey(Quoted(path))); return ExitInspectionFailed;
    case UnsealMalformed: terminal.Err(MsgSealMalformed(Quoted(path))); return ExitInspectionFailed;
    default: terminal.Err(MsgSealDamaged(Quoted(path))); return ExitInspectionFailed;
  }

  CVelMachineInfo machine;
  CMachineReport report;
  // The inspection has to come first, as GetInfo then takes the description from the same object;
  // report collects the details used for the causes and the warning below.
  machine.InspectMachine(&report);
  CSISection current;
  machine.GetInfo(&current);
  std::vector<CRecordVerdict> verdicts = CompareDescriptions(sealed, current);
  // One cause per differing device, in their order.
  std::vector<CDeviceCause> causes = LikelyCauses(verdicts, report.Machine);
  if (json) {
    terminal.OutStream() << CheckJson(verdicts, causes, &report) << std::endl;
  } else {
    terminal.Out(MsgShowFile(Visible(PathText(path))));
    for (const CRecordVerdict &verdict : verdicts)
      terminal.Out(MsgCheckRecord(
          Visible(verdict.Device), Visible(verdict.Record), ValueText(verdict.InFile, verdict.File),
          ValueText(verdict.OnMachine, verdict.Machine), VerdictText(verdict)));
    if (causes.empty()) {
      terminal.Out(MsgMachineMatches);
    } else {
      std::vector<std::string> differing;
      differing.reserve(causes.size());
      for (const CDeviceCause &cause : causes) differing.push_back(cause.Device);
      terminal.Out(MsgMachineDiffers(Visible(Listed(differing))));
    }
    for (const CDeviceCause &cause : causes) {
      std::string line = MsgLikelyCause(Visible(cause.Device), cause.Cause);
      // An empty line means there is no cause to name for this device, so nothing is printed for
      // it.
      if (!line.empty()) terminal.Out(line);
    }
    // A match, or a difference, of values the user could have laid out
    // proves nothing: say so under the verdict.
    if (report.HasUnverifiedValue()) {
      // This may be empty when only a contradicted volume is to be reported, so the separator is
      // added just between parts.
      std::string why = MsgUnverifiedCauses(report.Machine);
      for (const CDeviceReport &device : report.Devices)
        if (device.Source.Contradicted)
          why += (why.empty() ? "" : "; ") + MsgVolumeContradicted(device.Source);
      terminal.Out(MsgCheckUnverified(Visible(why)));
    }
  }
  return causes.empty() ? ExitWritten : ExitMachineDiffers;
}

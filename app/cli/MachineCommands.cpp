/*
 * Runs the commands that show a configuration file, probe the machine, or check one against the
 * other, and returns the exit status. A file that cannot be read or unsealed ends the command
 * early with a line on the error side; otherwise the result goes out as one JSON object or as
 * lines of text. Values read from the file or the machine pass through Visible before they are
 * printed as text, while the JSON form leaves escaping to its writer. RunCheck unseals the file
 * first and inspects the machine only when that worked.
 */
#include "app/cli/MachineCommands.h"

#include <ostream>
#include <vector>

#include "app/cli/Input.h"
#include "app/cli/Terminal.h"
#include "app/core/ConfigurationFile.h"
#include "app/cli/ExitStatus.h"
#include "app/cli/JsonOutput.h"
#include "app/core/Messages.h"
#include "platform/TextCodec.h"
#include "hardware/HardwareCheck.h"
#include "hardware/MachineReport.h"
#include "hardware/VelMachineInfo.h"

namespace {

const char *StabilityText(EValueStability stability) {
  switch (stability) {
    case ValueStable: return WordStable;
    case ValueUnstable: return WordUnstable;
    case ValueHostDependent: return WordHostDependent;
    case ValueEmulated: return WordEmulated;
    case ValueUnverified: return WordUnverified;
    // A value not listed above is also worded as absent.
    default: return WordAbsent;
  }
}

std::string SourceText(const CValueSource &source) {
  // A source without a name prints as "?", so the line keeps its shape. Name and detail together
  // read like "CPUID (leaf 0x40000000)".
  std::string text = source.Name.empty() ? std::string("?") : source.Name;
  if (!source.Detail.empty()) text += " (" + source.Detail + ")";
  return text;
}

std::string ValueText(bool present, const std::string &value) {
  return present ? Visible(value) : std::string(WordNoValue);
}

std::string VerdictText(const CRecordVerdict &verdict) {
  // The missing sides are ruled out first, so Match() is asked only when both the file and the
  // machine have the record.
  if (!verdict.OnMachine) return WordMissingOnMachine;
  if (!verdict.InFile) return WordMissingInFile;
  return verdict.Match() ? WordMatches : WordDiffers;
}

// The description as --show prints it: a line of the file on each line,
// the later ones indented by the label's width, so that none can pass for
// a line of the program's.
std::string DescriptionText(const std::string &utf8) {
  // The label is the message made with an empty description, so the indent follows the wording if
  // that changes.
  std::string label = MsgShowDescription("");
  size_t width = 0;
  // Counts characters, not bytes: UTF-8 continuation bytes have the top bits 10 and are skipped.
  // The two bytes C3 A9 add one to the width.
  for (char c : label) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (utf8.find("\r\n") == std::string::npos) return Visible(utf8);
  std::string text;
  // For "a\r\nb" the first pass finds end = 1, adds "a", a line break and the indent, and sets
  // start to 3; the second finds no break, adds "b" and returns. Visible gets each piece alone, so
  // the breaks and indents added here do not pass through it. After a final "\r\n" start equals
  // the size, which substr accepts as an empty piece.
  for (size_t start = 0;;) {
    size_t end = utf8.find("\r\n", start);
    text += Visible(utf8.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return text;
    text += "\n" + std::string(width, ' ');
    start = end + 2;
  }
}

std::string Joined(const std::vector<std::string> &items) {
  std::string text;
  for (const std::string &item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

int RunShow(const std::string &path, bool json, CTerminal &terminal) {
  CConfigurationSummary summary;
  // No place for the sealed text is given, since showing a file needs only the summary.
  CStatus status = ReadConfigurationInput(path, &summary, nullptr);
  if (!status.IsOk()) {
    terminal.Err(InputFailureText(status));
    return ExitInspectionFailed;
  }
  if (json) {
    terminal.OutStream() << ShowJson(path, PathText(path), FileTextToUtf8(summary.Name),
                                     FileTextToUtf8(summary.Description), summary.HardwareBytes)
                         << std::endl;
    return ExitWritten;
  }
  terminal.Out(MsgShowFile(Visible(PathText(path))));
  terminal.Out(MsgShowName(Visible(FileTextToUtf8(summary.Name))));
  // A large description is held once or twice at a time on its way out,
  // not once for each step.
  std::string description = FileTextToUtf8(summary.Description);
  // Swapping with an empty temporary gives the buffer back at once, where clear() may keep its
  // capacity.
  std::string().swap(summary.Description);
  description = DescriptionText(description);
  std::string line = MsgShowDescription(description);
  std::string().swap(description);
  terminal.Out(line);
  terminal.Out(MsgShowHardware(summary.HardwareBytes));
  return ExitWritten;
}

int RunProbe(bool json, CTerminal &terminal) {
  CVelMachineInfo machine;
  CMachineReport report;
  machine.InspectMachine(&report);
  if (json) {
    terminal.OutStream() << ProbeJson(report) << std::endl;
    return ExitWritten;
  }
  terminal.Out(MsgMachineKind(report.Machine));
  std::vector<std::string> sources;
  for (const auto &source : report.Machine.Sources)
    sources.push_back(source.second.empty() ? source.first
                                            : source.first + " (" + source.second + ")");
  if (!sources.empty()) terminal.Out(MsgMachineSources(Visible(Joined(sources))));
  if (!report.Machine.Unverified.empty())
    terminal.Out(MsgMachineUnverified(Visible(MsgUnverifiedCauses(report.Machine))));
  for (const CDeviceReport &device : report.Devices) {
    terminal.Out(device.Id + " (" + device.Description +
                 "): " + Visible(SourceText(device.Source)) + ", " +
                 StabilityText(device.Source.Stability));
    if (device.Source.Contradicted)
      terminal.Out("  " + Visible(MsgVolumeContradicted(device.Source)));
    for (const auto &record : device.Records)
      terminal.Out("  " + Visible(record.first) + "=" + Visible(record.second));
  }
  return ExitWritten;
}

int RunCheck(const std::string &path, bool json, CTerminal &terminal) {
  CConfigurationSummary summary;
  std::string hex;
  CStatus status = ReadConfigurationInput(path, &summary, &hex);
  if (!status.IsOk()) {
    terminal.Err(InputFailureText(status));
    return ExitInspectionFailed;
  }
  CSISection sealed;
  // Only UnsealOpened goes on to the comparison, so sealed is not read after a failure. An invalid
  // key is reported without the path, the other failures with it.
  switch (UnsealHardware(hex.c_str(), &sealed)) {
    case UnsealOpened: break;
    case UnsealKeyInvalid: terminal.Err(MsgSealKeyInvalid); return ExitInspectionFailed;
    case UnsealOtherKey: terminal.Err(MsgSealOtherKey(Quoted(path))); return ExitInspectionFailed;
    case UnsealMalformed: terminal.Err(MsgSealMalformed(Quoted(path))); return ExitInspectionFailed;
    default: terminal.Err(MsgSealDamaged(Quoted(path))); return ExitInspectionFailed;
  }

  CVelMachineInfo machine;
  CMachineReport report;
  machine.InspectMachine(&report);
  CSISection current;
  // The same object that was inspected gives the description to compare, and report, filled by
  // that inspection, is used for the causes and the notes below.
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
    // An empty list of causes stands for a match, here as in the JSON form and the exit status, so
    // the three agree.
    if (causes.empty()) {
      terminal.Out(MsgMachineMatches);
    } else {
      std::vector<std::string> differing;
      differing.reserve(causes.size());
      for (const CDeviceCause &cause : causes) differing.push_back(cause.Device);
      terminal.Out(MsgMachineDiffers(Visible(Joined(differing))));
    }
    for (const CDeviceCause &cause : causes) {
      std::string line = MsgLikelyCause(Visible(cause.Device), cause.Cause);
      // A cause for which the message is empty prints nothing; the device is still named in the
      // line above.
      if (!line.empty()) terminal.Out(line);
    }
    // A match, or a difference, of values the user could have laid out
    // proves nothing: say so under the verdict.
    if (report.HasUnverifiedValue()) {
      // The machine's causes come first, then each contradicted device, parted by "; ". With no
      // machine causes the first contradiction starts the text without a separator.
      std::string why = MsgUnverifiedCauses(report.Machine);
      for (const CDeviceReport &device : report.Devices)
        if (device.Source.Contradicted)
          why += (why.empty() ? "" : "; ") + MsgVolumeContradicted(device.Source);
      terminal.Out(MsgCheckUnverified(Visible(why)));
    }
  }
  // The status is the same for text and JSON. Unverified values add a note but do not change it.
  return causes.empty() ? ExitWritten : ExitMachineDiffers;
}

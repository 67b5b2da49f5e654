/*
 * Inspects the machine once into a report and prints that report, either as one JSON object or as
 * lines of text. The text runs from the machine's kind and its sources, through what stayed
 * unverified, to each device with its records. Nothing here turns a poor result into another exit
 * status.
 */
#include "app/cli/ProbeCommand.h"

#include <ostream>
#include <string>
#include <vector>

#include "app/cli/ExitStatus.h"
#include "app/cli/JsonOutput.h"
#include "app/cli/Terminal.h"
#include "app/core/Messages.h"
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
    // A value without a case of its own reads as absent.
    default: return WordAbsent;
  }
}

// A source named "a" with detail "b" gives "a (b)"; without a name it starts with "?".
std::string SourceText(const CValueSource &source) {
  std::string text = source.Name.empty() ? std::string("?") : source.Name;
  if (!source.Detail.empty()) text += " (" + source.Detail + ")";
  return text;
}

}  // namespace

int RunProbe(bool json, CTerminal &terminal) {
  CVelMachineInfo machine;
  CMachineReport report;
  machine.InspectMachine(&report);
  if (json) {
    // JSON bypasses Out, which would convert it to the terminal's encoding.
    terminal.OutStream() << ProbeJson(report) << std::endl;
    return ExitWritten;
  }
  terminal.Out(MsgMachineKind(report.Machine));
  std::vector<std::string> sources;
  for (const auto &source : report.Machine.Sources)
    sources.push_back(source.second.empty() ? source.first
                                            : source.first + " (" + source.second + ")");
  if (!sources.empty()) terminal.Out(MsgMachineSources(Visible(Listed(sources))));
  if (!report.Machine.Unverified.empty())
    terminal.Out(MsgMachineUnverified(Visible(MsgUnverifiedCauses(report.Machine))));
  for (const CDeviceReport &device : report.Devices) {
    terminal.Out(device.Id + " (" + device.Description +
                 "): " + Visible(SourceText(device.Source)) + ", " +
                 StabilityText(device.Source.Stability));
    if (device.Source.Contradicted)
      terminal.Out("  " + Visible(MsgVolumeContradicted(device.Source)));
    // Name and value each pass through Visible, so a line break inside a record cannot start a
    // line that looks like another device.
    for (const auto &record : device.Records)
      terminal.Out("  " + Visible(record.first) + "=" + Visible(record.second));
  }
  return ExitWritten;
}

/*
 * Holds one device description, set from outside or read from the machine, and can fill a report
 * beside it. InspectMachine collects the records first, reads them back for the report, and lets
 * DescribeMachine judge the sources last. The probes live only as long as that call.
 */
#include "hardware/VelMachineInfo.h"

#include "hardware/DevicesInfo.h"
#include "hardware/MachineReport.h"
#include "platform/Platform.h"

bool CVelMachineInfo::IsValid() { return !m_Machine.IsNull(); }

CSISection *CVelMachineInfo::GetInfo(CSISection *destination) {
  destination->Assign(m_Machine);
  return destination;
}

// The result points at the member, not at source: changes made through it change this description,
// and it is valid no longer than this object.
CSISection *CVelMachineInfo::SetInfo(CSISection *source) {
  m_Machine.Assign(*source);
  return &m_Machine;
}

void CVelMachineInfo::InspectMachine(CMachineReport *report) {
  CDevicesInfo devices;
  m_Machine.Clear();
  devices.Collect(&m_Machine);
  if (report == nullptr) return;
  report->Devices.clear();
  for (uint32_t i = 0; i < devices.GetCount(); i++) {
    CDeviceInfo *device = devices.GetDevice(i);
    CDeviceReport entry;
    entry.Id = device->GetId().Get();
    entry.Description = device->GetDescription().Get();
    // Read after Collect, because a probe has no source to tell of before its Inspect.
    entry.Source = device->GetSource();
    // The records are read back from the section that is sealed.
    CSISection *section = m_Machine.GetSection(entry.Id.c_str());
    // Collect removed the section of a probe that failed, so the entry stays in the report without
    // records and is marked absent whatever the probe's source says.
    if (section->IsNull()) {
      entry.Source.Stability = ValueAbsent;
    } else {
      for (uint32_t j = 0; j < section->GetItemCount(); j++) {
        const CSIBase *item = section->GetItem(j);
        if (item->GetType() != CSIBase::TypeRecord) continue;
        const char *value = static_cast<const CSIRecord *>(item)->ValueRef().Get();
        const char *name = item->NameRef().Get();
        entry.Records.emplace_back(name ? name : "", value ? value : "");
      }
    }
    report->Devices.push_back(entry);
  }
  DescribeMachine(report);
}

namespace {

// Whether a value was read from a file (a path such as /proc/cpuinfo, or
// sysfs's MIDR_EL1), which the layout could have planted, rather than
// from the processor itself.
bool ReadFromFile(const CValueSource &source) {
  return (!source.Name.empty() && source.Name[0] == '/') ||
         (!source.Detail.empty() && source.Detail[0] == '/');
}

}  // namespace

void DescribeMachine(CMachineReport *report) {
  CMachineKind &machine = report->Machine;
  CPlatform::Current()->GetMachineKind(&machine);
  // The causes are derived from the layout GetMachineKind has just filled in, and must be set
  // before JudgeValue is handed the machine.
  machine.Unverified = UnverifiedCauses(machine.Layout);
  // Every id other than HDD is judged as a processor, so a new kind of device needs a choice of
  // its own here. The judgement replaces the Stability it was made from.
  for (CDeviceReport &device : report->Devices)
    device.Source.Stability =
        JudgeValue(device.Id == "HDD" ? SealedVolume : SealedProcessor, device.Source.Stability,
                   ReadFromFile(device.Source), &machine);
}

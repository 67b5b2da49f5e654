#include "hardware/VelMachineInfo.h"

#include "hardware/DevicesInfo.h"
#include "hardware/MachineReport.h"
#include "platform/Platform.h"

bool CVelMachineInfo::IsValid() { return !m_Machine.IsNull(); }

CSISection *CVelMachineInfo::GetInfo(CSISection *destination) {
  destination->Assign(m_Machine);
  return destination;
}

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
    entry.Source = device->GetSource();
    // The records are read back from the section that is sealed.
    CSISection *section = m_Machine.GetSection(entry.Id.c_str());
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

std::vector<EUnverifiedCause> UnverifiedCauses(const CLayoutReading &layout) {
  std::vector<EUnverifiedCause> causes;
  if (!layout.Read) return causes;
  if (!layout.UidMapRead)
    causes.push_back(UnverifiedNoUidMap);
  else if (layout.UidMap != "0 0 4294967295")
    causes.push_back(UnverifiedUserNamespace);
  if (layout.DevType != "devtmpfs") causes.push_back(UnverifiedDevNotDevtmpfs);
  return causes;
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
  machine.Unverified = UnverifiedCauses(machine.Layout);
  for (CDeviceReport &device : report->Devices) {
    if (device.Source.Stability == ValueUnstable) machine.Container = true;
    if (device.Source.Stability != ValueStable) continue;
    if (!machine.Unverified.empty() && (device.Id == "HDD" || ReadFromFile(device.Source))) {
      device.Source.Stability = ValueUnverified;
      continue;
    }
    // The processor's values are the host's in a virtual machine, the
    // emulator's under an emulator; the volume's follow the disk image.
    if (device.Id != "CPU") continue;
    if (machine.Emulated)
      device.Source.Stability = ValueEmulated;
    else if (machine.Virtual)
      device.Source.Stability = ValueHostDependent;
  }
}

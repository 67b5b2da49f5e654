/*
 * Lines up two device descriptions record by record, then derives which devices differ and what
 * may have caused it. CompareDescriptions produces a flat list of verdicts; DifferingDevices and
 * LikelyCauses work from that list alone and do not need the sections again. Devices and records
 * are matched by name, not by position.
 */
#include "hardware/HardwareCheck.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// A holder without text becomes an empty string, as std::string must not be built from a null
// pointer.
std::string Text(const ULCharHolder &holder) { return holder.Get() ? holder.Get() : ""; }

}  // namespace

std::vector<CRecordVerdict> CompareDescriptions(const CSISection &file, const CSISection &machine) {
  // A file may hold a million records: the list is made at its size at once,
  // never copied to grow.
  size_t count = 0;
  // The sum over both sides is an upper limit: with three records on each side, all matching by
  // name, room for six is reserved and three verdicts are made.
  for (const CSISection *side : {&file, &machine})
    for (uint32_t i = 0; i < side->GetItemCount(); i++) {
      const CSIBase *item = side->GetItem(i);
      if (item->GetType() == CSIBase::TypeSection)
        count += static_cast<const CSISection *>(item)->GetItemCount();
    }
  std::vector<CRecordVerdict> verdicts;
  verdicts.reserve(count);
  // Pass 0 takes the file's records and finds them on the machine; pass 1
  // adds what only the machine has.
  for (int pass = 0; pass < 2; pass++) {
    const CSISection &from = pass == 0 ? file : machine;
    const CSISection &other = pass == 0 ? machine : file;
    for (uint32_t i = 0; i < from.GetItemCount(); i++) {
      const CSIBase *item = from.GetItem(i);
      if (item->GetType() != CSIBase::TypeSection) continue;
      const CSISection *device = static_cast<const CSISection *>(item);
      std::string id = Text(device->NameRef());
      // This relies on getting an object back even for a device the other side lacks: GetRecord is
      // called on it unchecked, and only the record is then asked IsNull.
      const CSISection *counterpart = other.GetSection(id.c_str());
      for (uint32_t j = 0; j < device->GetItemCount(); j++) {
        const CSIBase *record = device->GetItem(j);
        if (record->GetType() != CSIBase::TypeRecord) continue;
        std::string name = Text(record->NameRef());
        const CSIRecord *match = counterpart->GetRecord(name.c_str());
        if (pass == 1 && !match->IsNull()) continue;  // already compared
        CRecordVerdict verdict;
        verdict.Device = id;
        verdict.Record = name;
        std::string value = Text(static_cast<const CSIRecord *>(record)->ValueRef());
        std::string otherValue = match->IsNull() ? "" : Text(match->ValueRef());
        // The flags tell a missing record from one with an empty value. Level 6 in the file and F
        // on the machine gives, in pass 0, both flags true, File 6 and Machine F. A record only
        // the machine has arrives in pass 1 with InFile false and File empty.
        verdict.InFile = pass == 0 || !match->IsNull();
        verdict.OnMachine = pass == 1 || !match->IsNull();
        verdict.File = pass == 0 ? value : otherValue;
        verdict.Machine = pass == 0 ? otherValue : value;
        verdicts.push_back(std::move(verdict));
      }
    }
  }
  return verdicts;
}

std::vector<std::string> DifferingDevices(const std::vector<CRecordVerdict> &verdicts) {
  // A file may name any number of devices: those already listed are looked
  // up, not scanned.
  std::vector<std::string> devices;
  std::unordered_set<std::string> listed;
  for (const CRecordVerdict &verdict : verdicts) {
    if (verdict.Match()) continue;
    // insert reports true only for a name not yet listed, so devices keep the order of their first
    // mismatch.
    if (listed.insert(verdict.Device).second) devices.push_back(verdict.Device);
  }
  return devices;
}

std::vector<CDeviceCause> LikelyCauses(const std::vector<CRecordVerdict> &verdicts,
                                       const CMachineKind &machine) {
  // One pass over the records, as a file may name a million devices.
  struct CSeen {
    bool TypeDiffers = false;
    bool OnMachine = false;
  };
  std::unordered_map<std::string, CSeen> seen;
  for (const CRecordVerdict &verdict : verdicts) {
    CSeen &device = seen[verdict.Device];
    // One record present on the machine is enough, matching or not, so matching verdicts must be
    // passed in too.
    device.OnMachine = device.OnMachine || verdict.OnMachine;
    if (verdict.Record == "Type" && !verdict.Match()) device.TypeDiffers = true;
  }
  std::vector<std::string> devices = DifferingDevices(verdicts);
  std::vector<CDeviceCause> causes;
  causes.reserve(devices.size());
  for (const std::string &device : devices) {
    const CSeen &records = seen[device];
    ELikelyCause cause = CauseNone;
    // Tested before the device's name, so an HDD without records on the machine is reported as not
    // read, not as renewed. For a CPU on a virtual machine, a differing Level with an equal Type
    // gives CauseHostGeneration; on a physical machine the same difference gives
    // CauseOtherProcessor.
    if (!records.OnMachine)
      cause = CauseNotRead;
    else if (device == "HDD")
      cause = CauseVolumeRenewed;
    else if (device == "CPU")
      cause = records.TypeDiffers || !machine.Virtual ? CauseOtherProcessor : CauseHostGeneration;
    causes.push_back({device, cause});
  }
  return causes;
}

const char *CauseName(ELikelyCause cause) {
  switch (cause) {
    case CauseHostGeneration: return "host-generation";
    case CauseOtherProcessor: return "other-processor";
    case CauseVolumeRenewed: return "volume-renewed";
    case CauseNotRead: return "not-read";
    default: return "unknown";
  }
}

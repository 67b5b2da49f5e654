#include "hardware/VelMachineInfo.h"

#include <cryptopp/misc.h>
#include <cryptopp/rc2.h>
#include <cryptopp/secblock.h>

#include <cstdio>

#include "hardware/DevicesInfo.h"
#include "hardware/HardwareSealKey.h"
#include "hardware/MachineReport.h"
#include "si/SITextParser.h"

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
}

namespace {

// RC2 as RFC 2268 defines it, with the largest effective key length.
const int kEffectiveKeyBits = 1024;
const uint32_t kBlockSize = 8;

}  // namespace

bool SealHardware(CVelMachineInfo *info, CBasicStream *stream, uint32_t revision) {
  // Secure blocks wipe the key and its expansion on every way out.
  CryptoPP::SecByteBlock key(HardwareSealKeyBytes);
  if (CopyHardwareSealKey(key.data()) != SealKeyValid) return false;
  CryptoPP::RC2Encryption cipher(key.data(), key.size(), kEffectiveKeyBits);

  CSISection description;
  CSITextParser parser(stream, 4096);
  if (!info->IsValid()) return false;
  info->GetInfo(&description);
  if (revision != 0 && revision < 999999) {
    char text[12];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(revision));
    description.SetRecord("Revision", text);
  }

  stream->Rewind();
  stream->SetSize(0);
  parser.Write(&description);
  while (stream->GetSize() % kBlockSize != 0) stream->PutChar(' ');

  // Each block in place, on its own (no chaining): the memory stream's
  // buffer holds the whole text, a whole number of blocks long.
  unsigned char *text = stream->GetBuffer();
  for (uint32_t at = 0; at < stream->GetSize(); at += kBlockSize) cipher.ProcessBlock(text + at);
  return true;
}

ULCharHolder HexEncode(const void *bytes, uint32_t count) {
  if (bytes == nullptr || count == 0) return ULCharHolder();
  static const char kDigits[] = "0123456789ABCDEF";
  const unsigned char *in = static_cast<const unsigned char *>(bytes);
  char *text = new char[static_cast<size_t>(count) * 2 + 1];
  char *out = text;
  for (uint32_t i = 0; i < count; i++) {
    *out++ = kDigits[in[i] >> 4];
    *out++ = kDigits[in[i] & 0xF];
  }
  *out = '\0';
  return ULCharHolder::Adopt(text);  // the text is allocated once, at its final size
}

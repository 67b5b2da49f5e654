#include "hardware/HardwareCheck.h"

#include <cryptopp/rc2.h>
#include <cryptopp/secblock.h>

#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>

#include "base/BasicStream.h"
#include "hardware/HardwareSealKey.h"
#include "si/SITextParser.h"

namespace {

const int kEffectiveKeyBits = 1024;  // as SealHardware
const size_t kBlockSize = 8;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// What the SI text of a device description is made of.
bool IsTextByte(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n'; }

std::string Text(const ULCharHolder &holder) { return holder.Get() ? holder.Get() : ""; }

// Device sections holding only records, then at most a Revision record.
bool IsDeviceDescription(const CSISection &section) {
  for (uint32_t i = 0; i < section.GetItemCount(); i++) {
    const CSIBase *item = section.GetItem(i);
    if (item->GetType() == CSIBase::TypeRecord) {
      if (i + 1 != section.GetItemCount() || !item->NameRef().Equals("Revision")) return false;
      continue;
    }
    const CSISection *device = static_cast<const CSISection *>(item);
    for (uint32_t j = 0; j < device->GetItemCount(); j++)
      if (device->GetItem(j)->GetType() != CSIBase::TypeRecord) return false;
  }
  return true;
}

bool ReadExactly(const char *text, size_t size, CSISection *description) {
  if (size >= UINT32_MAX / 2) return false;
  {
    // The reader's stream and buffers go before the tree is written back.
    CBasicStream stream(static_cast<uint32_t>(size) + 1, nullptr);
    if (!stream.Write(text, static_cast<uint32_t>(size))) throw std::bad_alloc();
    stream.Rewind();
    CSITextParser reader(&stream, 4096);
    if (!reader.Read(description)) return false;
  }
  return IsDeviceDescription(*description) && WritesBackAs(description, text, size);
}

}  // namespace

EUnsealResult UnsealHardware(const char *hex, CSISection *description) {
  description->Clear();
  size_t length = hex != nullptr ? std::strlen(hex) : 0;
  if (length == 0 || length % (2 * kBlockSize) != 0) return UnsealDamaged;
  std::string sealed(length / 2, '\0');
  for (size_t i = 0; i < sealed.size(); i++) {
    int high = HexValue(hex[2 * i]), low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return UnsealDamaged;
    sealed[i] = static_cast<char>(high << 4 | low);
  }

  CryptoPP::SecByteBlock key(HardwareSealKeyBytes);
  if (CopyHardwareSealKey(key.data()) != SealKeyValid) return UnsealKeyInvalid;
  CryptoPP::RC2Decryption cipher(key.data(), key.size(), kEffectiveKeyBits);
  size_t blocks = sealed.size() / kBlockSize, textBlocks = 0;
  for (size_t b = 0; b < blocks; b++) {
    CryptoPP::byte *block = reinterpret_cast<CryptoPP::byte *>(&sealed[b * kBlockSize]);
    cipher.ProcessBlock(block);
    bool text = true;
    for (size_t i = 0; i < kBlockSize; i++) text = text && IsTextByte(block[i]);
    if (text) textBlocks++;
  }

  // A block opened under the wrong key is text by chance once in some
  // thousands; a damaged block among good ones points to damage.
  size_t end = sealed.find_last_not_of(' ') + 1;
  if (textBlocks == blocks && sealed.size() - end < kBlockSize &&
      ReadExactly(sealed.data(), end, description))
    return UnsealOpened;
  description->Clear();
  // Every block opened to text, but the text is not a device description.
  if (textBlocks == blocks) return UnsealMalformed;
  return textBlocks * 8 <= blocks ? UnsealOtherKey : UnsealDamaged;
}

std::vector<CRecordVerdict> CompareDescriptions(const CSISection &file, const CSISection &machine) {
  // A file may hold a million records: the list is made at its size at once,
  // never copied to grow.
  size_t count = 0;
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
    if (listed.insert(verdict.Device).second) devices.push_back(verdict.Device);
  }
  return devices;
}

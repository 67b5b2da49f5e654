#include "hardware/Seal.h"

#include <cryptopp/rc2.h>
#include <cryptopp/secblock.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/Hex.h"
#include "hardware/HardwareSealKey.h"
#include "si/SITextParser.h"

namespace {

// RC2 as RFC 2268 defines it, with the largest effective key length, one
// 8-byte block at a time: the seal and its opening share these.
const int kEffectiveKeyBits = 1024;
const uint32_t kBlockSize = 8;

// What the SI text of a device description is made of.
bool IsTextByte(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n'; }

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
  // The reader's copy is gone before the tree is written back.
  if (!ReadSIText(text, size, description)) return false;
  return IsDeviceDescription(*description) && WritesBackAs(description, text, size);
}

}  // namespace

bool SealHardware(CVelMachineInfo *info, CBasicStream *stream, uint32_t revision) {
  return SealHardware(info, stream, revision, nullptr) == SealDone;
}

ESealResult SealHardware(CVelMachineInfo *info, CBasicStream *stream, uint32_t revision,
                         ESealKeyStatus *keyStatus) {
  // Secure blocks wipe the key and its expansion on every way out.
  CryptoPP::SecByteBlock key(HardwareSealKeyBytes);
  ESealKeyStatus status = CopyHardwareSealKey(key.data());
  if (keyStatus != nullptr) *keyStatus = status;
  if (status != SealKeyValid) return SealNoKey;
  CryptoPP::RC2Encryption cipher(key.data(), key.size(), kEffectiveKeyBits);

  CSISection description;
  if (!info->IsValid()) return SealNoDescription;
  info->GetInfo(&description);
  if (revision != 0 && revision < 999999) {
    char text[12];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(revision));
    description.SetRecord("Revision", text);
  }

  WriteSIText(&description, stream);
  while (stream->GetSize() % kBlockSize != 0) stream->PutChar(' ');

  // Each block in place, on its own (no chaining): the memory stream's
  // buffer holds the whole text, a whole number of blocks long.
  unsigned char *text = stream->GetBuffer();
  for (uint32_t at = 0; at < stream->GetSize(); at += kBlockSize) cipher.ProcessBlock(text + at);
  return SealDone;
}

EUnsealResult UnsealHardware(const char *hex, CSISection *description) {
  description->Clear();
  size_t length = hex != nullptr ? std::strlen(hex) : 0;
  if (length == 0 || length % (2 * kBlockSize) != 0) return UnsealDamaged;
  std::string sealed;
  if (!HexDecode(hex, length, &sealed)) return UnsealDamaged;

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

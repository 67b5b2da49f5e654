/*
 * Checks that the bytes form a complete hardware configuration file and sums up its contents. They
 * are copied into a memory stream, parsed as SI text and checked record by record; the summary is
 * filled only after the last check, so a refused file leaves it untouched.
 */
#include "app/ConfigurationFile.h"

#include "base/BasicStream.h"
#include "si/SISection.h"
#include "si/SITextParser.h"

namespace {

bool IsSealedHex(const char *text) {
  size_t length = 0;
  for (; text[length] != '\0'; length++) {
    char c = text[length];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  // Sixteen digits make one 8-byte block; an empty text passes as well, as zero blocks.
  return length % 16 == 0;
}

// The cast is valid only for a record, so callers must check GetType first.
std::string ValueOf(const CSIBase *item) {
  const char *value = static_cast<const CSIRecord *>(item)->ValueRef().Get();
  return value ? value : "";
}

}  // namespace

bool ReadConfigurationFile(const std::string &bytes, CConfigurationSummary *summary) {
  if (bytes.size() > UINT32_MAX) return false;
  CBasicStream stream(bytes.empty() ? 1 : static_cast<uint32_t>(bytes.size()), nullptr);
  if (!stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()))) return false;
  stream.Rewind();
  CSITextParser parser(&stream, 4096);
  CSISection root;
  if (!parser.Read(&root) || root.GetItemCount() != 3) return false;
  const char *names[] = {"MachineName", "MachineDescr", "Hardware"};
  for (uint32_t i = 0; i < 3; i++) {
    const CSIBase *item = root.GetItem(i);
    if (item->GetType() != CSIBase::TypeRecord || !item->NameRef().Equals(names[i])) return false;
  }
  std::string hex = ValueOf(root.GetItem(2));
  if (!IsSealedHex(hex.c_str())) return false;
  summary->Name = ValueOf(root.GetItem(0));
  summary->Description = ValueOf(root.GetItem(1));
  // Two digits make a byte: 32 digits count as 16.
  summary->HardwareBytes = static_cast<uint32_t>(hex.size() / 2);
  return true;
}

#include "app/core/ConfigurationFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "app/core/Messages.h"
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
  return length > 0 && length % 16 == 0;
}

const char *ValueOf(const CSIBase *item) {
  const char *value = static_cast<const CSIRecord *>(item)->ValueRef().Get();
  return value ? value : "";
}

CStatus Refuse(const std::string &reason) { return CStatus::Corruption(std::string(), reason); }

// The first control character in the name or the description that the
// writer never writes there: any C0 control or DEL in the name; in the
// description any but a tab or a line break. Looked for in the file's
// bytes, which also hold the zero byte a record's text cannot; the name
// runs up to the line break before MachineDescr, the description up to the
// one before Hardware (their brackets and equals signs are escaped inside
// a text). False where there is none.
bool FindControlCharacter(const char *text, size_t size, const char **record, uint32_t *code) {
  std::string_view bytes(text, size);  // not a copy: the file may be large
  size_t description = std::min(bytes.find("\r\n( MachineDescr="), size);
  size_t hardware = std::min(bytes.find("\r\n( Hardware=", description), size);
  for (size_t i = 0; i < hardware; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != 0x7F) continue;
    bool inName = i < description;
    if (!inName && (c == '\t' || c == '\r' || c == '\n')) continue;
    *record = inName ? "MachineName" : "MachineDescr";
    *code = c;
    return true;
  }
  return false;
}

}  // namespace

CStatus ReadConfigurationFile(const std::string &bytes, CConfigurationSummary *summary,
                              std::string *hardware) {
  return ReadConfigurationFile(std::string(bytes), summary, hardware);
}

CStatus ReadConfigurationFile(std::string &&bytes, CConfigurationSummary *summary,
                              std::string *hardware) {
  if (bytes.size() >= UINT32_MAX) return Refuse(ReasonTooLarge);
  // The reader reads the file's bytes where they lie, and the tree is
  // compared with them: a copy would double what a large file takes.
  CBasicStream stream(CBasicStream::Lent, &bytes[0], static_cast<uint32_t>(bytes.size()));
  CSISection root;
  if (!ReadSIText(&stream, &root)) return Refuse(ReasonEndsInsideEntry);
  const char *text = reinterpret_cast<const char *>(stream.GetBuffer());
  size_t size = stream.GetSize();
  const char *names[] = {"MachineName", "MachineDescr", "Hardware"};
  bool records = root.GetItemCount() == 3;
  for (uint32_t i = 0; records && i < 3; i++) {
    const CSIBase *item = root.GetItem(i);
    records = item->GetType() == CSIBase::TypeRecord && item->NameRef().Equals(names[i]);
  }
  if (!records) return Refuse(ReasonNotTheThreeRecords);
  const char *record = nullptr;
  uint32_t code = 0;
  if (FindControlCharacter(text, size, &record, &code))
    return Refuse(ReasonControlCharacter(record, code));
  const char *hex = ValueOf(root.GetItem(2));
  if (!IsSealedHex(hex)) return Refuse(ReasonHardwareNotSealedHex);
  // Anything the reader would skip or take loosely (text between records,
  // a repeated record, a stray bracket, a needless escape) writes back
  // differently.
  if (!WritesBackAs(&root, text, size)) return Refuse(ReasonNotAsWritten);
  std::string().swap(bytes);  // the tree holds what is left to take
  summary->Name = ValueOf(root.GetItem(0));
  summary->Description = ValueOf(root.GetItem(1));
  size_t hexLength = std::strlen(hex);
  summary->HardwareBytes = static_cast<uint32_t>(hexLength / 2);
  if (hardware != nullptr) hardware->assign(hex, hexLength);
  return CStatus::OK();
}

#include "si/SIParser.h"

#include <string>

#include "platform/Platform.h"

CSIParser::CSIParser() : m_Stream(&m_OwnStream), m_OwnStream(4096, nullptr) {}

CSIParser::CSIParser(CBasicStream *stream) : m_Stream(stream), m_OwnStream(1, nullptr) {}

CSIParser::~CSIParser() {}

void CSIParser::WriteDocument(CSISection *section) {
  m_Stream->Rewind();
  m_Stream->SetSize(0);
  Write(section);
}

bool CSIParser::SaveToFile(const char *fileName, CSISection *section, CFileError *error) {
  if (fileName == nullptr || fileName[0] == '\0') return false;
  WriteDocument(section);

  // A failure at any point leaves the target as it was: the text goes to a
  // new file beside it, which replaces the target only when complete.
  CFileError ignored;
  if (error == nullptr) error = &ignored;
  CPlatform *platform = CPlatform::Current();
  std::string tempName;
  CWritableFile *file = platform->NewTempFileFor(fileName, &tempName, error);
  if (file == nullptr) return false;
  uint32_t written = 0;
  bool ok = file->Write(m_Stream->GetBuffer(), m_Stream->GetSize(), &written, error) &&
            written == m_Stream->GetSize();
  ok = ok && file->Sync(error);
  CFileError later;  // the first failure is the one reported
  ok = file->Close(ok ? error : &later) && ok;
  ok = ok && file->Commit(error);
  delete file;  // removes the new file unless it replaced the target
  return ok;
}

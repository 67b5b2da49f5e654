#include "si/SIParser.h"

#include <memory>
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

bool ReplaceFile(const char *fileName, CStatus *status,
                 const std::function<CStatus(CWritableFile *)> &write) {
  if (fileName == nullptr || fileName[0] == '\0') {
    *status = CStatus::Failure();
    return false;
  }
  // A failure at any point leaves the target as it was: the text goes to a
  // new file beside it, which replaces the target only when complete.
  std::string tempName;
  CWritableFile *opened = nullptr;
  *status = CPlatform::Current()->NewTempFileFor(fileName, &tempName, &opened);
  if (opened == nullptr) return false;
  // Deleting the file removes it unless it replaced the target, also when
  // memory runs out on the way.
  std::unique_ptr<CWritableFile> file(opened);
  *status = write(file.get());
  if (status->IsOk()) *status = file->Sync();
  CStatus closed = file->Close();  // the first failure is the one reported
  if (status->IsOk()) *status = closed;
  if (status->IsOk()) *status = file->Commit();
  return status->IsOk();
}

bool CSIParser::SaveToFile(const char *fileName, CSISection *section, CStatus *status) {
  CStatus ignored;
  if (status == nullptr) status = &ignored;
  if (fileName == nullptr || fileName[0] == '\0') {
    *status = CStatus::Failure();
    return false;
  }
  WriteDocument(section);
  return ReplaceFile(fileName, status, [this](CWritableFile *file) {
    uint32_t written = 0;
    CStatus result = file->Write(m_Stream->GetBuffer(), m_Stream->GetSize(), &written);
    if (result.IsOk() && written != m_Stream->GetSize()) result = CStatus::Failure();
    return result;
  });
}

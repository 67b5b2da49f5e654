// CSIParser: a serialiser of SI documents bound to a memory stream, either
// its own or one lent by the caller (which must outlive the parser).
#ifndef VELMORA_SI_SIPARSER_H
#define VELMORA_SI_SIPARSER_H

#include <functional>

#include "base/BasicStream.h"
#include "platform/Platform.h"
#include "si/SISection.h"

// Replaces the named file with what write puts into a new file beside it;
// the target is replaced only once write succeeded and every byte is on
// disk, and keeps its former content otherwise, also when write raises.
// False for a null or empty name (no cause on record); other failures
// report the platform's in status.
bool ReplaceFile(const char *fileName, CStatus *status,
                 const std::function<CStatus(CWritableFile *)> &write);

class CSIParser {
 public:
  CSIParser();                               // binds the own stream
  explicit CSIParser(CBasicStream *stream);  // binds a caller's stream
  virtual ~CSIParser();

  // Reads a document from the stream's position into section; false when
  // the text ended early.
  virtual bool Read(CSISection *section) = 0;
  // Appends the children of section at the stream's position. Raises
  // EBasicStream (CannotGrow) when the stream cannot take the text.
  virtual void Write(CSISection *section) = 0;

  // Writes section into the emptied stream, which then holds the document's
  // text and nothing else. Raises as Write does.
  void WriteDocument(CSISection *section);

  // WriteDocument, then replaces the named file with the stream's bytes.
  // The file is replaced only once every byte is on disk; on failure it
  // keeps its former content. False for a null or empty name (the stream
  // untouched, no cause on record); other failures report the platform's
  // in status, when given.
  bool SaveToFile(const char *fileName, CSISection *section, CStatus *status = nullptr);

  CBasicStream *GetStream() const { return m_Stream; }

 protected:
  CBasicStream *m_Stream;

 private:
  CSIParser(const CSIParser &);
  CSIParser &operator=(const CSIParser &);

  CBasicStream m_OwnStream;
};

#endif

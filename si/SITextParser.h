// CSITextParser: the SI text form.
//
// A record is "( name=value;" and a section "{ name;" ... "}", each line
// ended by CR LF; in names and values a backslash precedes each of ( ) { } =
// ; and backslash. No header, no byte order mark, no terminator.
#ifndef VELMORA_SI_SITEXTPARSER_H
#define VELMORA_SI_SITEXTPARSER_H

#include <cstddef>
#include <cstdint>

#include "si/ObjStack.h"
#include "si/SIParser.h"

// What receives a text written in pieces, in order. Put returns false to
// stop the writing.
class CSITextSink {
 public:
  virtual ~CSITextSink() {}
  virtual bool Put(const unsigned char *data, uint32_t size) = 0;
};

class CSITextParser : public CSIParser {
 public:
  // bufferSize is the first size of the buffer that gathers a name or value
  // while reading; longer texts grow it.
  explicit CSITextParser(int32_t bufferSize);
  CSITextParser(CBasicStream *stream, int32_t bufferSize);
  ~CSITextParser() override;

  // Reads entries from the stream's position into section, which is not
  // cleared first and keeps its name. Anything between entries is skipped.
  // True when the text was read to its end (an empty text included); false
  // when it ended inside an entry, keeping what was stored before.
  bool Read(CSISection *section) override;
  void Write(CSISection *section) override;
  // Writes the text of section's children to sink in pieces of about
  // kPieceSize bytes, each passed on through this parser's stream, which is
  // left empty: the whole text is never in memory. The bytes are Write's.
  // False when sink stopped it. Raises EBasicStream when the stream cannot
  // take a piece.
  bool WriteTo(CSISection *section, CSITextSink *sink);

  static constexpr uint32_t kPieceSize = 256 * 1024;

 private:
  enum { TokenEnd = 0, TokenRecord = 1, TokenSectionStart = 2, TokenSectionEnd = 3 };

  // Writes a name or value, escaped; raises when the stream cannot grow.
  void WriteText(const char *text);
  int NextToken();
  // Reads a name or value up to its unescaped terminator, and sets m_Found
  // and m_TextLength to it, up to its first zero byte as C text. A text
  // without escapes or zero bytes is left in the stream's block; any other
  // is gathered without its escapes into the text buffer from offset at,
  // zero-terminated, so that a gathered name can stay before its value.
  void ReadText(char terminator, int32_t at);
  // Makes the text buffer hold at least needed bytes, keeping used ones.
  void GrowText(int32_t used, uint64_t needed);
  void Advance(uint32_t count);
  // Sets the stream's position to m_At, as Read leaves it.
  void SyncPosition();
  // At the data end: GetChar raises there, with the stream's figures.
  void RaiseAtEnd();
  // The result lives in the scratch buffer until the next Escape; null for
  // a long text, which WriteEscapedInPlace writes. *length is the escaped
  // length.
  const char *Escape(const char *text, uint32_t *length);
  void WriteEscapedInPlace(const char *text, uint32_t length);
  // With a sink: a long text escaped a piece at a time, each piece passed on.
  void WriteInPieces(const char *text);
  // With a sink: passes the stream's bytes on and empties it.
  void Spill();
  void ReserveScratch(size_t size);

  char *m_Text = nullptr;
  // While Read runs, it moves m_At through the stream's block up to m_End,
  // since a call per byte would cost more than the rest of the reading; the
  // stream's own position is set only when Read leaves.
  const unsigned char *m_At = nullptr;
  const unsigned char *m_End = nullptr;
  const char *m_Found = nullptr;  // the text ReadText read last: not zero-terminated
  size_t m_TextLength = 0;        // its length
  int32_t m_BufferSize;
  int32_t m_FirstBufferSize;  // what the buffer goes back to after a long value
  char *m_Scratch = nullptr;
  size_t m_ScratchSize = 0;
  CSITextSink *m_Sink = nullptr;  // while WriteTo runs
};

// True when Write gives exactly the size bytes at text for section's
// children. Read skips and merges what Write never produces, so this is how
// a reader of received text asks that it be exactly what the writer wrote.
bool WritesBackAs(CSISection *section, const char *text, size_t size);

// Text into a tree and a tree into text, for code that has the one and wants
// the other.
//
// Reads the size bytes at text into section, which is not cleared first;
// Read's result. The reader works on a copy that is gone on return. Raises
// std::bad_alloc for a text of 4 GiB or more, which no stream holds.
bool ReadSIText(const char *text, size_t size, CSISection *section);
// The same from a stream the caller lends, read from its position on: for a
// caller that keeps the bytes there, or has no room for a second copy.
bool ReadSIText(CBasicStream *stream, CSISection *section, int32_t bufferSize = 4096);
// The SI text of section's children, in stream, emptied first. Raises
// EBasicStream (CannotGrow) when the stream cannot take the text.
void WriteSIText(CSISection *section, CBasicStream *stream);
// SaveToFile's bytes, written to the new file in pieces as WriteTo makes
// them: the named file is replaced the same way, and no more than a piece of
// the text is ever in memory. Raises as WriteTo does, with the target kept.
bool SaveSIText(const char *fileName, CSISection *section, CStatus *status);

#endif

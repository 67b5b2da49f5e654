// ULCharHolder: an owned, nullable copy of a zero-terminated byte string.
//
// Unset (no text) and an empty text are different states. Every set holder
// owns storage of its own; copies never share it. A short text (as most
// names and values of an SI document are) is kept inside the holder, a
// longer one in a block of the heap.
#ifndef VELMORA_BASE_ULCHARHOLDER_H
#define VELMORA_BASE_ULCHARHOLDER_H

#include <cstddef>

class ULCharHolder {
 public:
  ULCharHolder();
  ULCharHolder(const ULCharHolder &source);
  ULCharHolder(const char *text);  // null gives an unset holder
  // The length bytes at text, which hold no zero byte; null: unset.
  ULCharHolder(const char *text, size_t length);
  ~ULCharHolder();

  // Both release the old text first, so a failed allocation leaves the
  // target unset rather than holding a released block.
  ULCharHolder &operator=(const ULCharHolder &source);
  ULCharHolder &operator=(const char *text);
  // As operator= for a text of known length: the length bytes at text,
  // which hold no zero byte, so they are not measured again.
  ULCharHolder &Assign(const char *text, size_t length);

  // The held text, or null when unset. Valid until the next assignment,
  // and while the holder stays where it is.
  const char *Get() const { return m_Text; }

  // Byte-exact comparison; an unset holder equals only a null pointer.
  bool Equals(const char *text) const;

  bool IsSet() const { return m_Text != nullptr; }

  // A holder that takes over block, a zero-terminated text allocated with
  // new[]; for producers that build a long text in place.
  static ULCharHolder Adopt(char *block);
  // The same for a holder in place: releases the old text, takes block.
  void Take(char *block);

 private:
  enum { kInline = 16 };  // texts shorter than this are kept inline

  // Set expects m_Text null and leaves it so when it fails; Release ends
  // with it null.
  void Set(const char *text);
  void Set(const char *text, size_t length);
  void Release();

  char *m_Text;  // null, m_Inline, or a block of new[]
  char m_Inline[kInline];
};

#endif

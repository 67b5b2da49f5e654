// ULCharHolder: an owned, nullable copy of a zero-terminated byte string.
//
// Unset (no text) and an empty text are different states. Every set holder
// owns a block of its own; copies never share storage.
#ifndef VELMORA_BASE_ULCHARHOLDER_H
#define VELMORA_BASE_ULCHARHOLDER_H

class ULCharHolder {
 public:
  ULCharHolder();
  ULCharHolder(const ULCharHolder &source);
  ULCharHolder(const char *text);  // null gives an unset holder
  ~ULCharHolder();

  // Both release the old text first, so a failed allocation leaves the
  // target unset rather than holding a released block.
  ULCharHolder &operator=(const ULCharHolder &source);
  ULCharHolder &operator=(const char *text);

  // The held text, or null when unset. Valid until the next assignment.
  const char *Get() const { return m_Text; }

  // Byte-exact comparison; an unset holder equals only a null pointer.
  bool Equals(const char *text) const;

  bool IsSet() const { return m_Text != nullptr; }

  // A holder that takes over block, a zero-terminated text allocated with
  // new[]; for producers that build a long text in place.
  static ULCharHolder Adopt(char *block);

 private:
  static char *Copy(const char *text);

  char *m_Text;
};

#endif

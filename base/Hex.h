// Hexadecimal digits, for the layers that read hexadecimal text (the sealed
// block, a volume's UUID).
#ifndef VELMORA_BASE_HEX_H
#define VELMORA_BASE_HEX_H

// The value of one hexadecimal digit of either case, or -1.
inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

#endif

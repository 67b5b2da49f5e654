// Hexadecimal text, both ways: upper-case digits two to a byte, high half
// first, no separators. The sealed block is written and read with these, a
// volume's UUID is read with HexValue.
#ifndef VELMORA_BASE_HEX_H
#define VELMORA_BASE_HEX_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/ULCharHolder.h"

// The value of one hexadecimal digit of either case, or -1.
inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Two digits per byte, from "0123456789ABCDEF"; unset for no bytes (a null
// pointer or a count of 0). The text is allocated once, at its final size.
ULCharHolder HexEncode(const void *bytes, uint32_t count);
// The same digits as a string; empty for no bytes.
std::string HexEncode(const std::string &bytes);

// The bytes of length hexadecimal digits (either case), two per byte, high
// half first; false for an odd length or a byte that is not a digit.
bool HexDecode(const char *hex, size_t length, std::string *bytes);

#endif

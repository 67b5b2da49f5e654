// Base45 (RFC 9285): two bytes in three characters of the QR code's
// alphanumeric set, "0"-"9", "A"-"Z", space and "$%*+-./:", so that a QR
// code holds them in its densest text mode. A pair n = a * 256 + b is
// written c d e with n = c + d * 45 + e * 45 * 45; a last single byte
// n = c + d * 45 as c d.
#ifndef VELMORA_BASE_BASE45_H
#define VELMORA_BASE_BASE45_H

#include <cstddef>
#include <string>

// The alphabet, in value order.
extern const char kBase45Alphabet[];

std::string Base45Encode(const std::string &bytes);

// Why a text is not base45; where a decode failed, *at is the index of the
// character concerned (the first of its group for TooLarge).
enum EBase45Error {
  Base45Ok,
  Base45NotBase45,  // the character is not in the alphabet
  Base45Dangling,   // one character left over: a group is two or three
  Base45TooLarge    // a triplet above 65535, or a pair above 255
};

// Decodes length characters into bytes (replaced). Upper case only, as
// the RFC has it: "a" is not base45.
EBase45Error Base45Decode(const char *text, size_t length, std::string *bytes, size_t *at);

#endif

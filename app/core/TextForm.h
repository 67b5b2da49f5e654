// The text form of a hardware configuration file: its exact bytes as one
// line of the QR code's alphanumeric characters, for a machine that has no
// network. A person scans or types it elsewhere, and the file comes back
// byte for byte.
//
//   VELMORA-SI1:<base45 of the body>
//
// The body is one byte of method (0: the file's bytes as they are; 1: zlib's
// deflate of them, in zlib's format, taken only where it is shorter), four
// bytes of CRC-32 (zlib's crc32) of the file's own bytes, high byte first,
// then the data. Base45 (base/Base45.h) never ends in a space, so the
// surrounding white space a copy picks up can be stripped. A reader takes
// any deflate stream in zlib's format whose bytes pass the CRC-32, whatever
// zlib (its version, or zlib-ng) and level wrote it.
//
// The address form, for a QR code that opens the licensing portal: the
// portal's address, "#", then the text form with space as %20 and "%" as
// %25 (both are base45 characters an address cannot hold as they are).
#ifndef VELMORA_APP_CORE_TEXTFORM_H
#define VELMORA_APP_CORE_TEXTFORM_H

#include <cstdint>
#include <string>

#include "base/Status.h"

extern const char kTextFormPrefix[];  // "VELMORA-SI1:"

// The text form of a file's bytes.
std::string EncodeTextForm(const std::string &file);

// address + "#" + the text form, percent-encoded as above.
std::string TextFormAddress(const std::string &address, const std::string &text);

// The file's bytes back from a text form or an address form, white space
// around it ignored. A file larger than limit bytes is refused as soon as
// inflating passes it, so a small text cannot take much memory. A failure
// is a corruption without a path whose reason says what is wrong: not a
// text form, another version, the position (from 1, in the text as given
// without its white space) of a character that does not belong, a text cut
// short, a check that does not match; file is then empty.
CStatus DecodeTextForm(const std::string &text, std::string *file,
                       uint32_t limit = VELMORA_FILE_LIMIT_MIB * 1024u * 1024u);

#endif

/*
 * Builds a complete PNG in memory from 8-bit grey pixels: the signature, then the IHDR, IDAT and
 * IEND chunks in that order, with all rows deflated in one zlib call.
 */
#include "app/core/PngImage.h"

#include <zlib.h>

#include <new>

namespace {

// Most significant byte first, as PNG stores integers: 258 is appended as 00 00 01 02.
void AppendBigEndian(std::string *out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) *out += static_cast<char>(value >> shift);
}

// A chunk: its length, type, data and the CRC-32 of type and data.
void AppendChunk(std::string *png, const char *type, const std::string &data) {
  // The length counts data alone, not the four type bytes, so IEND gets 0.
  AppendBigEndian(png, static_cast<uint32_t>(data.size()));
  std::string typed = std::string(type, 4) + data;
  *png += typed;
  AppendBigEndian(png, static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0),
                                                   reinterpret_cast<const Bytef *>(typed.data()),
                                                   static_cast<uInt>(typed.size()))));
}

}  // namespace

// pixels holds width * height bytes, row after row without padding.
std::string EncodePngGrey(const std::vector<unsigned char> &pixels, uint32_t width,
                          uint32_t height) {
  std::string png("\x89PNG\r\n\x1A\n", 8);
  std::string header;
  AppendBigEndian(&header, width);
  AppendBigEndian(&header, height);
  // The explicit 5 keeps the zero bytes; without it the string would end after 08.
  header +=
      std::string("\x08\x00\x00\x00\x00", 5);  // 8 bits, grey, deflate, no filter, no interlace
  AppendChunk(&png, "IHDR", header);
  std::string rows;
  rows.reserve(static_cast<size_t>(width + 1) * height);
  for (uint32_t y = 0; y < height; y++) {
    rows += '\0';  // filter type None
    rows.append(reinterpret_cast<const char *>(pixels.data()) + static_cast<size_t>(y) * width,
                width);
  }
  // The worst-case size, so the output always fits; compress2 then lowers size to the bytes used,
  // to which packed is cut.
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef *>(&packed[0]), &size,
                reinterpret_cast<const Bytef *>(rows.data()), static_cast<uLong>(rows.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    throw std::bad_alloc();
  packed.resize(size);
  AppendChunk(&png, "IDAT", packed);
  AppendChunk(&png, "IEND", std::string());
  return png;
}

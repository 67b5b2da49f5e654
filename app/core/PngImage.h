// The program's own small PNG writer, for a QR code's picture: 8-bit grey,
// no interlace, every row unfiltered, the pixels in one IDAT chunk packed by
// zlib.
#ifndef VELMORA_APP_CORE_PNGIMAGE_H
#define VELMORA_APP_CORE_PNGIMAGE_H

#include <cstdint>
#include <string>
#include <vector>

// The PNG file of a width x height picture, pixels row by row, one byte
// (0 black to 255 white) each: width * height of them.
std::string EncodePngGrey(const std::vector<unsigned char> &pixels, uint32_t width,
                          uint32_t height);

#endif

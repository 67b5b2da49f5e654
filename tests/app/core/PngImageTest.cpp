#include "app/core/PngImage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "app/core/QrCode.h"

namespace {

uint32_t BigEndian(const std::string &bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = at; i < at + 4; i++) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

}  // namespace

TEST(PngImage, BytesExactly) {
  // Two by two, black and white across: signature, IHDR, IDAT (zlib of the
  // rows, each after its filter byte 0), IEND, each chunk with its CRC-32.
  const char expected[] =
      "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00"
      "\x00\x02\x08\x00\x00\x00\x00\x57\xDD\x52\xF8\x00\x00\x00\x0C\x49\x44\x41\x54\x78\xDA\x63"
      "\x60\xF8\x0F\x84\x00\x06\x00\x01\xFF\xAD\x2C\x37\x25\x00\x00\x00\x00\x49\x45\x4E\x44\xAE"
      "\x42\x60\x82";
  EXPECT_EQ(std::string(expected, sizeof expected - 1),
            EncodePngGrey({0x00, 0xFF, 0xFF, 0x00}, 2, 2));
}

TEST(PngImage, QrCodeWithQuietZone) {
  if (!QrCodeAvailable()) GTEST_SKIP() << "built without libqrencode";
  CQrCode code;
  ASSERT_TRUE(CQrCode::Make("VELMORA-SI1:00000000", &code).IsOk());
  const int scale = 3, side = (21 + 8) * scale;
  std::string png = QrCodePng(code, scale);
  ASSERT_GT(png.size(), 41u);
  EXPECT_EQ(static_cast<uint32_t>(side), BigEndian(png, 16));
  EXPECT_EQ(static_cast<uint32_t>(side), BigEndian(png, 20));
  uint32_t idat = BigEndian(png, 33);
  std::vector<unsigned char> rows(static_cast<size_t>(side + 1) * side);
  uLongf size = static_cast<uLongf>(rows.size());
  ASSERT_EQ(Z_OK,
            uncompress(rows.data(), &size, reinterpret_cast<const Bytef *>(png.data() + 41), idat));
  ASSERT_EQ(rows.size(), size);
  // Every pixel is its module's: light in the quiet zone, the code's inside.
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++) {
      int mx = x / scale - 4, my = y / scale - 4;
      bool dark = mx >= 0 && my >= 0 && mx < 21 && my < 21 && code.IsDark(mx, my);
      ASSERT_EQ(dark ? 0 : 255, rows[static_cast<size_t>(y) * (side + 1) + 1 + x]) << x << "," << y;
    }
}

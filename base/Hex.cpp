#include "base/Hex.h"

namespace {

const char kDigits[] = "0123456789ABCDEF";

// Writes the 2 * count digits of bytes to out.
void WriteDigits(const unsigned char *bytes, size_t count, char *out) {
  for (size_t i = 0; i < count; i++) {
    *out++ = kDigits[bytes[i] >> 4];
    *out++ = kDigits[bytes[i] & 0xF];
  }
}

}  // namespace

ULCharHolder HexEncode(const void *bytes, uint32_t count) {
  if (bytes == nullptr || count == 0) return ULCharHolder();
  char *text = new char[static_cast<size_t>(count) * 2 + 1];
  WriteDigits(static_cast<const unsigned char *>(bytes), count, text);
  text[static_cast<size_t>(count) * 2] = '\0';
  return ULCharHolder::Adopt(text);
}

std::string HexEncode(const std::string &bytes) {
  std::string hex(2 * bytes.size(), '\0');
  if (!bytes.empty())
    WriteDigits(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &hex[0]);
  return hex;
}

bool HexDecode(const char *hex, size_t length, std::string *bytes) {
  if (length % 2 != 0) return false;
  bytes->assign(length / 2, '\0');
  for (size_t i = 0; i < bytes->size(); i++) {
    int high = HexValue(hex[2 * i]), low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    (*bytes)[i] = static_cast<char>(high << 4 | low);
  }
  return true;
}

#include "base/Base45.h"

const char kBase45Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

namespace {

int Base45Value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  switch (c) {
    case ' ': return 36;
    case '$': return 37;
    case '%': return 38;
    case '*': return 39;
    case '+': return 40;
    case '-': return 41;
    case '.': return 42;
    case '/': return 43;
    case ':': return 44;
    default: return -1;
  }
}

}  // namespace

std::string Base45Encode(const std::string &bytes) {
  std::string text;
  text.reserve(bytes.size() / 2 * 3 + 2);
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    unsigned n =
        static_cast<unsigned char>(bytes[i]) * 256u + static_cast<unsigned char>(bytes[i + 1]);
    text += kBase45Alphabet[n % 45];
    text += kBase45Alphabet[n / 45 % 45];
    text += kBase45Alphabet[n / (45 * 45)];
  }
  if (i < bytes.size()) {
    unsigned n = static_cast<unsigned char>(bytes[i]);
    text += kBase45Alphabet[n % 45];
    text += kBase45Alphabet[n / 45];
  }
  return text;
}

EBase45Error Base45Decode(const char *text, size_t length, std::string *bytes, size_t *at) {
  bytes->clear();
  bytes->reserve(length / 3 * 2 + 1);
  for (size_t i = 0; i < length; i += 3) {
    size_t group = length - i < 3 ? length - i : 3;
    unsigned n = 0, weight = 1;
    for (size_t k = 0; k < group; k++, weight *= 45) {
      int value = Base45Value(text[i + k]);
      if (value < 0) {
        *at = i + k;
        return Base45NotBase45;
      }
      n += static_cast<unsigned>(value) * weight;
    }
    if (group == 1) {
      *at = i;
      return Base45Dangling;
    }
    if (n > (group == 3 ? 65535u : 255u)) {
      *at = i;
      return Base45TooLarge;
    }
    if (group == 3) *bytes += static_cast<char>(n >> 8);
    *bytes += static_cast<char>(n & 0xFF);
  }
  return Base45Ok;
}

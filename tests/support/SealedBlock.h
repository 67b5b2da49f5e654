// Opening a sealed hardware block as the licensing service does: RC2 with
// the 15 key characters and a zero byte, effective key length 1024 bits,
// each 8-byte block on its own.
#ifndef VELMORA_TESTS_SUPPORT_SEALEDBLOCK_H
#define VELMORA_TESTS_SUPPORT_SEALEDBLOCK_H

#include <cryptopp/rc2.h>

#include <cstdio>
#include <cstring>
#include <string>

inline std::string FromHex(const std::string &hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The plain text of sealed bytes; a last partial block stays as it is.
inline std::string OpenSealed(const std::string &sealed, const char *keyText) {
  CryptoPP::byte key[16] = {};
  std::memcpy(key, keyText, 15);
  CryptoPP::RC2Decryption cipher(key, 16, 1024);
  std::string plain = sealed;
  for (size_t i = 0; i + 8 <= plain.size(); i += 8)
    cipher.ProcessBlock(reinterpret_cast<CryptoPP::byte *>(&plain[i]));
  return plain;
}

// Plain text sealed the same way, in upper-case hexadecimal; a last
// partial block is left out.
inline std::string SealedHex(std::string plain, const char *keyText) {
  CryptoPP::byte key[16] = {};
  std::memcpy(key, keyText, 15);
  CryptoPP::RC2Encryption cipher(key, 16, 1024);
  std::string hex;
  char digits[3];
  for (size_t i = 0; i + 8 <= plain.size(); i += 8) {
    cipher.ProcessBlock(reinterpret_cast<CryptoPP::byte *>(&plain[i]));
    for (size_t j = i; j < i + 8; j++) {
      std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(plain[j]));
      hex += digits;
    }
  }
  return hex;
}

#endif

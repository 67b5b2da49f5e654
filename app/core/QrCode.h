// A file's text form as a QR code, for a machine that has no network: the
// module matrix, which the renderers (the terminal's, the PNG's, the
// window's) draw with a quiet zone of kQuietZone modules around it, dark on
// light. libqrencode makes the matrix, at error correction level M, where
// the build has it (QrCodeAvailable): the normal Linux build does, the
// static program and the Windows build not yet.
//
//   CQrCode code;
//   CStatus status = MakeFileQrCode(bytes, &code);
//   for (int y = 0; y < code.Size(); y++)
//     for (int x = 0; x < code.Size(); x++) Draw(x, y, code.IsDark(x, y));
#ifndef VELMORA_APP_CORE_QRCODE_H
#define VELMORA_APP_CORE_QRCODE_H

#include <cstdint>
#include <string>
#include <vector>

#include "base/Status.h"

class CQrCode {
 public:
  static constexpr int kQuietZone = 4;  // modules of light around the code, as the standard asks
  // Version 40 at level M holds at most this many alphanumeric characters.
  static constexpr uint32_t kMaxAlphanumeric = 3391;
  // The largest file whose text form fits one code, where nothing
  // shortens it: 12 characters of prefix, then 3378 of base45 for the
  // 5 bytes of the body's head and 2247 of the file.
  static constexpr uint32_t kMaxFileBytes = 2247;

  // The smallest code for payload: a plain text form (QR alphanumeric
  // characters only) in alphanumeric mode, anything else in the modes
  // libqrencode finds shortest. A payload too large for version 40 is a
  // failure without a cause on record; without libqrencode in the build, a
  // refusal saying so.
  static CStatus Make(const std::string &payload, CQrCode *code);

  int Size() const { return m_Size; }  // modules a side, without the quiet zone
  int Version() const { return m_Version; }
  // A module of the code (0 <= x, y < Size()): dark or light.
  bool IsDark(int x, int y) const { return m_Modules[static_cast<size_t>(y) * m_Size + x] != 0; }

 private:
  int m_Size = 0, m_Version = 0;
  std::vector<unsigned char> m_Modules;
};

// The code as a PNG picture (app/core/PngImage.h): scale pixels a module,
// the quiet zone around it, black on white.
std::string QrCodePng(const CQrCode &code, int scale = 8);

// Whether this build makes QR codes.
bool QrCodeAvailable();

// The licensing portal's address that the build was given
// (VELMORA_ACTIVATION_URL), empty where none was.
std::string ActivationAddress();

// The QR code of a file's bytes, holding QrPayload of its text form. A file
// too large for one code is refused, saying its size (and packed, where
// that differs), the largest that fits and to send the file itself.
CStatus MakeFileQrCode(const std::string &file, CQrCode *code);

// The QR code of the configuration file saved at path, read back as --qr
// reads a file: at most the reader's limit, and only one the inspector
// writes (ReadConfigurationFile); then MakeFileQrCode. A failure names the
// path.
CStatus MakeSavedFileQrCode(const std::string &path, CQrCode *code);

// What a file's QR code holds: the portal's address form of textForm where
// the build has an address, else the text form itself.
std::string QrPayload(const std::string &textForm);

#endif

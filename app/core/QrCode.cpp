/*
 * Turns a file's bytes into a QR code's module matrix, and that matrix into a PNG. A saved file is
 * read and checked first; then its bytes go into text form, QrPayload puts the portal's address in
 * front where the build has one, and Make fills the CQrCode. A payload that does not fit comes
 * back from Make as a plain failure, which MakeFileQrCode turns into a refusal with the sizes, and
 * MakeSavedFileQrCode adds the path. With VELMORA_QR_CODE at 0, Make refuses every payload.
 */
#include "app/core/QrCode.h"

#include <cstring>
#include <new>

#include "app/core/ConfigurationFile.h"
#include "app/core/Messages.h"
#include "app/core/PngImage.h"
#include "app/core/QrBuild.h"
#include "app/core/TextForm.h"
#include "base/Base45.h"
#include "platform/Platform.h"

#if VELMORA_QR_CODE
#include <qrencode.h>

#include <cerrno>
#endif

namespace {

#if VELMORA_QR_CODE
bool IsAlphanumeric(const std::string &text) {
  return text.find_first_not_of(kBase45Alphabet) == std::string::npos;
}
#endif

// Bytes deflate cannot shorten, so that their text form grows with them.
std::string Noise(uint32_t size) {
  std::string bytes(size, '\0');
  // A xorshift generator with a fixed start: from zero it would give only zeros, and the fixed
  // start makes the bytes the same on each call.
  uint32_t x = 2463534242u;
  for (char &c : bytes) x ^= x << 13, x ^= x >> 17, x ^= x << 5, c = static_cast<char>(x >> 24);
  return bytes;
}

// The largest file whose code fits, where nothing shortens it: with the
// portal's address the modes mix, so it is looked for.
uint32_t LargestFileThatFits() {
  if (ActivationAddress().empty()) return CQrCode::kMaxFileBytes;
  // 2248 bytes need 12 + 3380 = 3392 characters, one over kMaxAlphanumeric, before the address is
  // even added, so high starts at a size that fails.
  uint32_t low = 0, high = CQrCode::kMaxFileBytes + 1;  // low fits, high does not
  CQrCode code;
  if (!CQrCode::Make(QrPayload(EncodeTextForm(Noise(0))), &code).IsOk()) return 0;
  while (high - low > 1) {
    uint32_t middle = low + (high - low) / 2;
    if (CQrCode::Make(QrPayload(EncodeTextForm(Noise(middle))), &code).IsOk())
      low = middle;
    else
      high = middle;
  }
  return low;
}

}  // namespace

std::string QrCodePng(const CQrCode &code, int scale) {
  // At scale 8 a 21-module code gives (21 + 2 * 4) * 8 = 232 pixels a side.
  const int side = (code.Size() + 2 * CQrCode::kQuietZone) * scale;
  std::vector<unsigned char> pixels(static_cast<size_t>(side) * side, 0xFF);
  for (int y = 0; y < code.Size(); y++)
    for (int x = 0; x < code.Size(); x++) {
      if (!code.IsDark(x, y)) continue;
      for (int dy = 0; dy < scale; dy++) {
        size_t row = static_cast<size_t>((y + CQrCode::kQuietZone) * scale + dy) * side;
        for (int dx = 0; dx < scale; dx++) pixels[row + (x + CQrCode::kQuietZone) * scale + dx] = 0;
      }
    }
  return EncodePngGrey(pixels, side, side);
}

bool QrCodeAvailable() { return VELMORA_QR_CODE != 0; }

std::string ActivationAddress() { return VELMORA_ACTIVATION_URL; }

std::string QrPayload(const std::string &textForm) {
  std::string address = ActivationAddress();
  return address.empty() ? textForm : TextFormAddress(address, textForm);
}

CStatus CQrCode::Make(const std::string &payload, CQrCode *code) {
#if VELMORA_QR_CODE
  // No mode holds more than 7089 characters (digits, at level L): a larger
  // payload is not handed to libqrencode, which would copy it first.
  if (payload.size() > 7089) return CStatus::Failure();
  QRcode *made = nullptr;
  // Cleared so that an ENOMEM left by an earlier call is not taken below for this one's.
  errno = 0;
  if (IsAlphanumeric(payload)) {
    QRinput *input = QRinput_new2(0, QR_ECLEVEL_M);
    if (input == nullptr) throw std::bad_alloc();
    if (QRinput_append(input, QR_MODE_AN, static_cast<int>(payload.size()),
                       reinterpret_cast<const unsigned char *>(payload.data())) == 0)
      made = QRcode_encodeInput(input);
    QRinput_free(input);
  } else {
    // The final 1 keeps letter case; without it, lower-case letters in the address could be
    // encoded as capitals.
    made = QRcode_encodeString(payload.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  }
  if (made == nullptr) {
    if (errno == ENOMEM) throw std::bad_alloc();
    return CStatus::Failure();  // ERANGE: larger than version 40 holds
  }
  code->m_Version = made->version;
  code->m_Size = made->width;
  code->m_Modules.assign(static_cast<size_t>(made->width) * made->width, 0);
  // Bit 0 of each of libqrencode's bytes is the module's colour.
  for (size_t i = 0; i < code->m_Modules.size(); i++) code->m_Modules[i] = made->data[i] & 1;
  QRcode_free(made);
  return CStatus::OK();
#else
  (void)payload;
  (void)code;
  return CStatus::Refusal(std::string(), MsgQrNotInThisProgram);
#endif
}

CStatus MakeFileQrCode(const std::string &file, CQrCode *code) {
  std::string text = EncodeTextForm(file);
  CStatus status = CQrCode::Make(QrPayload(text), code);
  if (status.IsOk() || status.Code() == CStatus::Refused) return status;
  size_t base45 = text.size() - std::strlen(kTextFormPrefix);
  // Three base45 characters hold two bytes and a final pair holds one; the 5 are the method and
  // the CRC-32. So 3378 characters give 2252 - 5 = 2247 bytes.
  size_t packed = base45 / 3 * 2 + (base45 % 3 == 2 ? 1 : 0) - 5;
  return CStatus::Refusal(std::string(), MsgQrTooLarge(file.size(), packed, LargestFileThatFits()));
}

CStatus MakeSavedFileQrCode(const std::string &path, CQrCode *code) {
  const uint32_t limit = VELMORA_FILE_LIMIT_MIB * 1024u * 1024u;
  std::string bytes;
  // One byte past the limit is asked for, to tell a file of exactly limit bytes from a longer one.
  CStatus status = CPlatform::Current()->ReadFile(path.c_str(), limit + 1, &bytes);
  if (!status.IsOk()) return status;
  if (bytes.size() > limit) return CStatus::Refusal(path, MsgInputTooLarge(VELMORA_FILE_LIMIT_MIB));
  CConfigurationSummary summary;
  status = ReadConfigurationFile(bytes, &summary);
  if (!status.IsOk()) return CStatus::Corruption(path, status.Reason());
  status = MakeFileQrCode(bytes, code);
  if (!status.IsOk()) return CStatus::Refusal(path, status.Reason());
  return status;
}

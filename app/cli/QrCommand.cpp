/*
 * Reads a configuration file, makes its QR code and either draws it as text or writes it as a PNG.
 * The input and the code's size are settled before anything is printed or written, so a refusal
 * leaves no partial output. An empty png path selects the terminal.
 */
#include "app/cli/QrCommand.h"

#include <ostream>
#include <string>

#include "app/cli/ExitStatus.h"
#include "app/cli/Input.h"
#include "app/cli/Output.h"
#include "app/cli/Terminal.h"
#include "app/core/Messages.h"
#include "app/core/QrCode.h"
#include "platform/TextCodec.h"

namespace {

const char kUpperHalf[] = "\u2580", kLowerHalf[] = "\u2584", kFull[] = "\u2588";

}  // namespace

std::string QrTerminalText(const CQrCode &code, bool unicode) {
  // The zone counts on both sides: 21 modules with a zone of 4 would give a side of 29.
  const int zone = CQrCode::kQuietZone, side = code.Size() + 2 * zone;
  // Light outside the code, within the quiet zone; beyond it, nothing.
  auto light = [&](int x, int y) {
    // In Unicode an odd side leaves the last line without a lower row: with 29 rows, y = 28 also
    // asks for row 29, which must stay blank.
    if (y >= side) return false;
    int cx = x - zone, cy = y - zone;
    bool inside = cx >= 0 && cy >= 0 && cx < code.Size() && cy < code.Size();
    return !inside || !code.IsDark(cx, cy);
  };
  std::string text;
  for (int y = 0; y < side; y += unicode ? 2 : 1) {
    for (int x = 0; x < side; x++) {
      if (!unicode) {
        text += light(x, y) ? "  " : "##";
        continue;
      }
      bool top = light(x, y), bottom = light(x, y + 1);
      // Light above dark gives the upper half block, and two dark modules give a space.
      text += top && bottom ? kFull : top ? kUpperHalf : bottom ? kLowerHalf : " ";
    }
    text += '\n';
  }
  return text;
}

int RunQr(const std::string &path, const std::string &png, CTerminal &terminal) {
  std::string bytes;
  CStatus status = ReadConfigurationBytes(path, &bytes);
  if (!status.IsOk()) {
    terminal.Err(InputFailureText(status));
    return ExitInspectionFailed;
  }
  CQrCode code;
  status = MakeFileQrCode(bytes, &code);
  if (!status.IsOk()) {
    terminal.Err(MsgQrRefused(Quoted(PathText(path)), status.Reason()));
    return ExitInspectionFailed;
  }
  if (png.empty()) {
    // The terminal takes the half blocks where its encoding keeps them.
    const std::string blocks = std::string(kUpperHalf) + kLowerHalf + kFull;
    std::string text = QrTerminalText(code, Utf8ToLocale(blocks) == blocks);
    // Out ends the text with its own line feed, so the last one here would leave an empty line.
    text.pop_back();
    terminal.Out(text);
    return ExitWritten;
  }
  terminal.OutStream().flush();  // before the picture, when it goes to standard output
  status = WriteOutput(png, QrCodePng(code));
  if (!status.IsOk()) {
    terminal.Err(MsgQrWriteFailed);
    terminal.Err(Visible(MsgFileError(status)));
    return ExitWriteFailed;
  }
  ReportWritten(terminal, png, MsgQrWritten(Quoted(PathText(png)), code.Version()));
  return ExitWritten;
}

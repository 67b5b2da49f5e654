// --qr: a hardware configuration file's text form as a QR code, on the
// terminal or (--png) as a picture, for a machine without network.
#ifndef VELMORA_APP_CLI_QRCOMMAND_H
#define VELMORA_APP_CLI_QRCOMMAND_H

#include <string>

class CQrCode;
class CTerminal;

// The code as the terminal shows it, with its quiet zone, a line per two
// rows of modules. In Unicode (unicode: where the terminal's encoding
// holds the half blocks) a character draws a light module, as the
// terminal's foreground on its dark background: U+2588 for two, U+2580 and
// U+2584 for the upper or the lower, a space for none. In ASCII "##"
// draws a dark module and "  " a light one, a line per row, as for paper.
// Each line ends in a line feed.
std::string QrTerminalText(const CQrCode &code, bool unicode);

// Prints the QR code of a file that --show accepts, or writes it to png as
// a PNG picture. ExitWritten; ExitInspectionFailed (saying why) for a file
// that does not read, is not one the inspector writes or is too large for
// one code; ExitWriteFailed when the picture cannot be written.
int RunQr(const std::string &path, const std::string &png, CTerminal &terminal);

#endif

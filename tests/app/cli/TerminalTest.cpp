// How the command line shows a path or a text from outside, and where its
// messages go.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "app/cli/ExitStatus.h"
#include "app/cli/Terminal.h"
#include "app/core/Messages.h"
#include "platform/TextCodec.h"
#include "tests/support/FakePlatform.h"

TEST(Visible, OneLineThatReadsBackUnambiguously) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"web-07.si", "web-07.si"},
      {"Сървър 1 €", "Сървър 1 €"},
      {"a.si\nМашината съвпада с файла.", "a.si\\nМашината съвпада с файла."},
      {"value\r\nCPU Type: forged", "value\\r\\nCPU Type: forged"},
      {"lone\rcarriage", "lone\\rcarriage"},
      {"a\tb", "a\\tb"},
      // A backslash stays, so a Windows path reads as typed; what looks
      // like an escape is still on the one line.
      {"C:\\temp\\x41", "C:\\temp\\x41"},
      {"\\n", "\\n"},
      {"\x1B]0;title\x07\x7F", "\\x1B]0;title\\x07\\x7F"},
      {"\xC2\x9B"
       "2J",
       "\\u009B2J"},
      {"\xFF", "\\xFF"},
      {"\xC0\xAF", "\\xC0\\xAF"},           // an overlong "/"
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"\xE2\x82", "\\xE2\\x82"},           // cut short
  };
  for (const Case &c : cases) {
    std::string shown = Visible(c.text);
    EXPECT_EQ(c.shown, shown);
    for (char byte : shown) EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << shown;
  }
}

namespace {

// Standard output and error into strings for the life of the object.
class CapturedStandardStreams {
 public:
  CapturedStandardStreams()
      : m_Out(std::cout.rdbuf(m_OutText.rdbuf())), m_Err(std::cerr.rdbuf(m_ErrText.rdbuf())) {}
  ~CapturedStandardStreams() {
    std::cout.rdbuf(m_Out);
    std::cerr.rdbuf(m_Err);
  }
  std::string Out() const { return m_OutText.str(); }
  std::string Err() const { return m_ErrText.str(); }

 private:
  std::ostringstream m_OutText, m_ErrText;
  std::streambuf *m_Out, *m_Err;
};

}  // namespace

// A console takes the message as characters, so that Cyrillic shows
// whatever its code page; a file or a pipe gets the bytes it always got,
// after what the stream held before.
TEST(Terminal, ConsolesTakeCharactersStreamsTakeBytes) {
  const std::string message = "Файлът „x\ty“ е създаден\n  ред 2 \x01";
  const std::string shown = "Файлът „x\ty“ е създаден\n  ред 2 \\x01\n";
  for (int console : {0, 1, 2}) {
    SCOPED_TRACE(console);
    FakePlatform fake;
    if (console != 0) fake.Console[console] = true;
    ScopedPlatform scoped(&fake);
    CapturedStandardStreams captured;
    CTerminal terminal = CTerminal::Standard();
    EXPECT_EQ(console == 1 ? CTerminal::Console : CTerminal::File, terminal.OutKind());
    EXPECT_EQ(console == 2 ? CTerminal::Console : CTerminal::File, terminal.ErrKind());
    std::cout << "before ";
    terminal.Out(message);
    terminal.Err(message);
    std::cout.flush();
    EXPECT_EQ(console == 1 ? "before " : "before " + Utf8ToLocale(shown), captured.Out());
    EXPECT_EQ(console == 2 ? "" : Utf8ToLocale(shown), captured.Err());
    for (int stream : {1, 2})
      EXPECT_EQ(stream == console ? shown : "", fake.ConsoleText[stream]) << stream;
  }
  // Any other streams take bytes, whatever the standard ones are.
  FakePlatform fake;
  fake.Console[1] = fake.Console[2] = true;
  ScopedPlatform scoped(&fake);
  std::ostringstream out, err;
  CTerminal other(out, err);
  EXPECT_EQ(CTerminal::File, other.OutKind());
  other.Out(message);
  other.Err(message);
  EXPECT_EQ(Utf8ToLocale(shown), out.str());
  EXPECT_EQ(Utf8ToLocale(shown), err.str());
  EXPECT_EQ("", fake.ConsoleText[1] + fake.ConsoleText[2]);
}

// Output that fails turns the status into ExitWriteFailed, except for a
// file written at a path, whose message alone was lost and is said again.
TEST(Terminal, CloseReportsOutputThatFailed) {
  const std::string written = "Файлът е създаден.";
  struct Case {
    bool fails;
    int status;
    const char *kept;  // the batch run's success message, if any
    int closed;
    const char *err;
  } cases[] = {
      {false, ExitWritten, nullptr, ExitWritten, ""},
      {false, ExitMachineDiffers, nullptr, ExitMachineDiffers, ""},
      {true, ExitWritten, nullptr, ExitWriteFailed, ""},
      {true, ExitMachineDiffers, nullptr, ExitWriteFailed, ""},
      {true, ExitWritten, "Файлът е създаден.", ExitWritten, "Файлът е създаден.\n"},
      // The message of a written file is said again only for that file.
      {true, ExitInspectionFailed, "Файлът е създаден.", ExitWriteFailed, ""},
  };
  for (const Case &c : cases) {
    std::ostringstream out, err;
    if (c.fails) out.setstate(std::ios::badbit);
    CTerminal terminal(out, err);
    if (c.kept != nullptr) terminal.SetWrittenMessage(c.kept);
    EXPECT_EQ(c.closed, terminal.Close(c.status));
    EXPECT_EQ(CTerminal::Closed, terminal.OutKind());
    if (c.fails) {
      std::string failed = Utf8ToLocale(MsgStandardOutputFailed(""));
      EXPECT_EQ(0u, err.str().find(failed.substr(0, failed.find(':')))) << err.str();
      EXPECT_EQ(Utf8ToLocale(c.err), err.str().substr(err.str().find('\n') + 1));
    } else {
      EXPECT_EQ("", err.str());
    }
    // Nothing more goes to a closed output; error still takes messages.
    terminal.Out("after");
    EXPECT_EQ(std::string::npos, out.str().find("after"));
  }
}

// How the command line shows a path or a text from outside.
#include <gtest/gtest.h>

#include <string>

#include "app/cli/Terminal.h"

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

// A JSON text written as it goes, in the layout of nlohmann/json's dump
// with an indent of 2, each string escaped by the library.
//
// Why not the library's tree: a tree is destroyed by a loop that allocates
// a stack of its children, and an allocation that fails there, while an
// exception from running out of memory unwinds, ends the program; and a
// tree is many times the text. Measured on a release build (peak RSS,
// docs/benchmarks.md): --check --json of a file of 1.25 million records
// (31 MiB) peaks at 1,617,464 KiB through a tree dumped with an indent of 2
// and at 461,584 KiB through this writer, the same bytes out. (--show
// --json of the largest file, 32 MiB, peaks at 70,628 KiB through the tree
// and 85,300 KiB here: the one large string is copied once more by the
// escaping below.)
//
//   CJsonText json(1024);
//   json.Open('{');
//   json.Key("match");
//   json.Bool(true);
//   json.Close('}');          // json.Text() is "{\n  \"match\": true\n}"
//
// Brackets nest to any depth; each Close ends the innermost open one.
#ifndef VELMORA_APP_CLI_JSONTEXT_H
#define VELMORA_APP_CLI_JSONTEXT_H

#include <cstddef>
#include <string>
#include <vector>

class CJsonText {
 public:
  // expected: the room to reserve, so that a large text is not copied as it
  // grows.
  explicit CJsonText(size_t expected) { m_Text.reserve(expected); }

  // Opens an object ('{') or an array ('[') as the next value.
  void Open(char bracket);
  // Closes the innermost open bracket with its partner ('}' or ']').
  void Close(char bracket);
  // Starts an array element.
  void Item();
  // Starts an object member; keys are plain ASCII words.
  void Key(const char *key);
  // A string value (or a member's name, after Item): UTF-8, a byte that is
  // not is replaced by U+FFFD.
  void String(const std::string &text);
  // A value written as it is: a number, null.
  void Raw(const std::string &text) { m_Text += text; }
  void Bool(bool value) { m_Text += value ? "true" : "false"; }

  // How many brackets are open.
  size_t Depth() const { return m_HasItems.size(); }
  std::string &Text() { return m_Text; }

 private:
  void NewLine();

  std::string m_Text;
  std::vector<bool> m_HasItems;  // per open bracket: whether anything is in it yet
};

#endif

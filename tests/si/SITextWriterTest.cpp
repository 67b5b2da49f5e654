#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "si/SITextParser.h"
#include "tests/support/RefusingHeap.h"
#include "tests/support/SIText.h"

namespace {

// The example document: two records, a subsection with an unset record and
// an empty section.
void BuildExample(CSISection *root) {
  root->SetRecord("Name", "a=b;c");
  root->SetRecord("Note", "line 1\r\nline 2");
  CSISection *sub = root->AddSection("Sub");
  sub->SetRecord("Empty", nullptr);
  sub->AddSection("Inner");
}

const char kExample[] =
    "\x28\x20Name\x3D"
    "a\\=b\\;c\x3B\x0D\x0A"
    "( Note=line 1\x0D\x0Aline 2;\x0D\x0A"
    "{ Sub;\x0D\x0A"
    "( Empty=;\x0D\x0A"
    "{ Inner;\x0D\x0A"
    "\x0D\x0A"
    "}\x0D\x0A"
    "\x0D\x0A"
    "}\x0D\x0A";

}  // namespace

TEST(SITextWriter, TenLineExample) {
  CSISection root("Ignored");
  BuildExample(&root);
  EXPECT_EQ(std::string(kExample, sizeof kExample - 1), WriteText(&root));
}

TEST(SITextWriter, EmptySectionWritesNothing) {
  CSISection root("Named");
  EXPECT_EQ("", WriteText(&root));
}

TEST(SITextWriter, UnsetAndEmptyValuesLookAlike) {
  CSISection root;
  root.SetRecord("U", nullptr);
  root.SetRecord("E", "");
  EXPECT_EQ("( U=;\r\n( E=;\r\n", WriteText(&root));
}

TEST(SITextWriter, EscapesTheSevenSpecialsOnly) {
  struct Case {
    const char *value;
    const char *written;
  } cases[] = {
      {"()", "\\(\\)"},
      {"{}", "\\{\\}"},
      {"a=b;c", "a\\=b\\;c"},
      {"\\\\", "\\\\\\\\"},
      {"tab\there \"q\" 'x' \r\n", "tab\there \"q\" 'x' \r\n"},
      {"\xC0\xE1\xE2\xFF\x80", "\xC0\xE1\xE2\xFF\x80"},
      {"end\\", "end\\\\"},
  };
  for (const Case &c : cases) {
    CSISection root;
    root.SetRecord("N;", c.value);
    EXPECT_EQ(std::string("( N\\;=") + c.written + ";\r\n", WriteText(&root)) << c.value;
  }
}

TEST(SITextWriter, WritesAppendWithoutRewinding) {
  CSISection root;
  root.SetRecord("A", "1");
  CBasicStream stream(4096, nullptr);
  CSITextParser parser(&stream, 4096);
  parser.Write(&root);
  parser.Write(&root);
  EXPECT_EQ("( A=1;\r\n( A=1;\r\n",
            std::string(reinterpret_cast<char *>(stream.GetBuffer()), stream.GetSize()));
}

// Unlike Write, the whole-document forms start over: what the stream held
// before, longer than the document or not, is gone.
TEST(SITextWriter, WholeDocumentReplacesTheStream) {
  CSISection root;
  BuildExample(&root);
  const std::string expected(kExample, sizeof kExample - 1);
  CBasicStream stream(16, nullptr);
  stream.Write(std::string(500, 'x').data(), 500);
  WriteSIText(&root, &stream);
  EXPECT_EQ(expected, std::string(reinterpret_cast<char *>(stream.GetBuffer()), stream.GetSize()));
  EXPECT_EQ(stream.GetSize(), stream.GetPosition());

  CSITextParser parser(&stream, 16);
  stream.Seek(CBasicStream::SeekBegin, 3);
  parser.WriteDocument(&root);
  EXPECT_EQ(expected, std::string(reinterpret_cast<char *>(stream.GetBuffer()), stream.GetSize()));
}

// A name or value that does not fit must fail the write, not vanish: plain,
// escaped through the scratch copy, and escaped in place (a long text),
// each before a byte of it is written.
TEST(SITextWriter, GrowthFailureInsideTextRaises) {
  struct Case {
    size_t count;
    char fill;
    uint32_t escapedLength;
  } cases[] = {{100, 'v', 100}, {100, ';', 200}, {70000, ';', 140000}};
  for (const Case &c : cases) {
    CSISection root;
    std::string big(c.count, c.fill);
    root.SetRecord("A", big.c_str());
    CBasicStream stream(10, nullptr);  // "( A=" fits, the value does not
    CSITextParser parser(&stream, 4096);
    RefusingHeap refusing;
    try {
      parser.Write(&root);
      ADD_FAILURE() << "no EBasicStream raised for " << c.count << " x " << c.fill;
    } catch (EBasicStream &e) {
      EXPECT_EQ(255u, e.Code);
      EXPECT_EQ(c.escapedLength, e.Length);
      EXPECT_EQ(4u, e.Size);
    }
  }
  // Structural bytes raise as well.
  RefusingHeap refusing;
  CSISection names;
  names.SetRecord("LongName", "1");
  CBasicStream small(3, nullptr);
  CSITextParser smallParser(&small, 4096);
  EXPECT_THROW(smallParser.Write(&names), EBasicStream);
}

// Only the very bytes Write gives pass: whatever Read would skip, merge or
// take loosely is told apart.
TEST(SITextWriter, WritesBackAsOnlyTheWrittenBytes) {
  CSISection root;
  root.SetRecord("a", "1;");
  root.AddSection("s")->SetRecord("b", "");
  const std::string written = "( a=1\\;;\r\n{ s;\r\n( b=;\r\n\r\n}\r\n";
  struct Case {
    const char *what;
    std::string text;
    bool same;
  } cases[] = {
      {"as written", written, true},
      {"a byte more at the end", written + "\n", false},
      {"the last byte missing", written.substr(0, written.size() - 1), false},
      {"text between entries", "x" + written, false},
      {"LF for CR LF", "( a=1\\;;\n{ s;\n( b=;\n\n}\n", false},
      {"a value changed", "( a=2\\;;\r\n{ s;\r\n( b=;\r\n\r\n}\r\n", false},
      {"empty", "", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.same, WritesBackAs(&root, c.text.data(), c.text.size())) << c.what;
  CSISection empty;
  EXPECT_TRUE(WritesBackAs(&empty, "", 0));
}

// The comparison goes a piece at a time: a difference in any piece, or at
// either end, is one.
TEST(SITextWriter, WritesBackAsAcrossPieces) {
  const size_t count = 3 * CSITextParser::kPieceSize + 1;
  CSISection root;
  root.SetRecord("A", std::string(count, ';').c_str());
  root.SetRecord("B", "1");
  std::string value;
  for (size_t i = 0; i < count; i++) value += "\\;";
  const std::string written = "( A=" + value + ";\r\n( B=1;\r\n";
  std::string lastPiece = written, firstPiece = written;
  lastPiece[written.size() - 12] = ':';
  firstPiece[10] = ':';
  struct Case {
    const char *what;
    std::string text;
    bool same;
  } cases[] = {
      {"as written", written, true},
      {"a byte changed in the first piece", firstPiece, false},
      {"a byte changed in the last piece", lastPiece, false},
      {"the last byte missing", written.substr(0, written.size() - 1), false},
      {"a byte more", written + "x", false},
      {"only the long record", "( A=" + value + ";\r\n", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.same, WritesBackAs(&root, c.text.data(), c.text.size())) << c.what;
}

// Long texts with specials are escaped straight into the stream rather than
// through a copy; the bytes are the same either side of that size, a text
// that ends in a special, and one followed by more entries, included.
TEST(SITextWriter, LongEscapedTextsWriteTheSameBytes) {
  const char pattern[] = "a;b=(c)\\{d}";  // seven specials among letters
  for (size_t length : {1000u, 43690u, 43691u, 65535u, 65536u, 65537u, 300000u}) {
    std::string value, escaped;
    for (size_t i = 0; i < length; i++) {
      char c = pattern[i % (sizeof pattern - 1)];
      value += c;
      if (std::string("(){}=;\\").find(c) != std::string::npos) escaped += '\\';
      escaped += c;
    }
    CSISection root;
    root.SetRecord("Long", value.c_str());
    root.SetRecord("After", "x;");
    EXPECT_EQ("( Long=" + escaped + ";\r\n( After=x\\;;\r\n", WriteText(&root)) << length;
    // The stream grows in place for it as for any other write.
    CBasicStream stream(16, nullptr);
    CSITextParser parser(&stream, 4096);
    parser.Write(&root);
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
    CSISection back;
    stream.Rewind();
    ASSERT_TRUE(CSITextParser(&stream, 16).Read(&back));
    EXPECT_STREQ(value.c_str(), back.GetRecord("Long")->ValueRef().Get()) << length;
  }
}

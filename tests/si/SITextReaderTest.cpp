#include <gtest/gtest.h>

#include <random>
#include <string>

#include "si/SITextParser.h"
#include "tests/support/SIText.h"

namespace {

const char kExample[] =
    "( Name=a\\=b\\;c;\r\n( Note=line 1\r\nline 2;\r\n{ Sub;\r\n( Empty=;\r\n"
    "{ Inner;\r\n\r\n}\r\n\r\n}\r\n";

std::string Value(CSISection *section, const char *name) {
  CSIRecord *record = section->GetRecord(name);
  if (record->IsNull()) return "<missing>";
  const char *value = record->ValueRef().Get();
  return value ? value : "<unset>";
}

void ExpectRoundTrip(CSISection *tree) {
  std::string text = WriteText(tree);
  CSISection back("Target");
  ASSERT_TRUE(ReadText(text, &back)) << text;
  std::string why;
  EXPECT_TRUE(SameTree(*tree, back, &why)) << why << "\n" << text;
  EXPECT_STREQ("Target", back.GetName().Get());
}

}  // namespace

TEST(SITextReader, ReadsTheExample) {
  CSISection root;
  ASSERT_TRUE(ReadText(kExample, &root));
  ASSERT_EQ(3u, root.GetItemCount());
  EXPECT_EQ("a=b;c", Value(&root, "Name"));
  EXPECT_EQ("line 1\r\nline 2", Value(&root, "Note"));
  CSISection *sub = root.GetSection("Sub");
  ASSERT_FALSE(sub->IsNull());
  ASSERT_EQ(2u, sub->GetItemCount());
  EXPECT_EQ("", Value(sub, "Empty"));
  CSISection *inner = sub->GetSection("Inner");
  ASSERT_FALSE(inner->IsNull());
  EXPECT_EQ(0u, inner->GetItemCount());
}

TEST(SITextReader, HandMadeText) {
  struct Case {
    const char *text;
    bool result;
    const char *shape;  // records as name=value, sections as name{...}
  } cases[] = {
      // the last entry ends at its ';' with no line break
      {"( A=1;", false, "A=1"},
      {"( A=1;\r\n( A=2;\r\n", true, "A=2"},
      {"{ S;\r\n( A=1;\r\n}\r\n{ S;\r\n( B=2;\r\n}\r\n", true, "S{A=1,B=2}"},
      {"( A =1;\r\n", true, "A =1"},
      // the byte after a bracket is skipped, so "}}" closes one section
      {"{ S;\r\n{ T;\r\n}}( A=1;\r\n", true, "S{T{},A=1}"},
      {"( A=1;\r\n(", true, "A=1"},
      {"( A=\\q;\r\n", true, "A=q"},
      {"noise ) = ; ( A=1;\r\n junk", true, "A=1"},
      {"( =1;\r\n( B=2;\r\n", true, "B=2"},
      {"{ ;\r\n( A=1;\r\n}\r\n", true, "A=1"},
      {"}\r\n( A=1;\r\n", true, "A=1"},
      {"{ S;\r\n( A=1;\r\n", true, "S{A=1}"},
      {"( A=1;\r\n( B=", false, "A=1"},
      {"( A", false, ""},
      {"( ", false, ""},
      {"{ S", false, ""},
      {"\r\n\r\n", true, ""},
      {"( A\\=B=C\\;D;\r\n", true, "A=B=C;D"},
  };
  for (const Case &c : cases) {
    CSISection root;
    EXPECT_EQ(c.result, ReadText(c.text, &root)) << c.text;
    // Describe what was read in the shape notation.
    std::string shape;
    struct Describe {
      static void Run(CSISection *s, std::string *out) {
        for (uint32_t i = 0; i < s->GetItemCount(); i++) {
          if (i > 0) *out += ",";
          CSIBase *item = s->GetItem(i);
          *out += item->NameRef().Get();
          if (item->GetType() == CSIBase::TypeRecord) {
            const char *v = static_cast<CSIRecord *>(item)->ValueRef().Get();
            *out += std::string("=") + (v ? v : "");
          } else {
            *out += "{";
            Run(static_cast<CSISection *>(item), out);
            *out += "}";
          }
        }
      }
    };
    Describe::Run(&root, &shape);
    EXPECT_EQ(c.shape, shape) << c.text;
  }
}

TEST(SITextReader, ReadsIntoExistingSectionKeepingItsName) {
  CSISection root("Kept");
  root.SetRecord("Old", "1");
  ASSERT_TRUE(ReadText("( Old=2;\r\n( New=3;\r\n", &root));
  EXPECT_STREQ("Kept", root.GetName().Get());
  EXPECT_EQ(2u, root.GetItemCount());
  EXPECT_EQ("2", Value(&root, "Old"));
}

TEST(SITextReader, EmptyTextReadsAsEmptySection) {
  CSISection empty;
  CSISection back;
  EXPECT_TRUE(ReadText(WriteText(&empty), &back));
  EXPECT_EQ(0u, back.GetItemCount());
}

TEST(SITextReader, RoundTripOfAwkwardNames) {
  const char *texts[] = {"end\\", "\\", "\\\\", "a\\=b", "x\\;", "(){}=;\\",
                         "\\(", "line\r\nbreak", "\xC0\xEC\xE5 \xFF", " lead"};
  for (const char *text : texts) {
    CSISection tree;
    tree.SetRecord(text, text);
    tree.AddSection(text)->SetRecord("In", text);
    tree.SetRecord("After", "ok");
    ExpectRoundTrip(&tree);
  }
}

TEST(SITextReader, LongTextsReadWhole) {
  for (size_t length : {4094u, 4095u, 4096u, 5000u, 70000u}) {
    std::string value(length, 'v');
    value[length / 2] = ';';  // escaped: one byte more in the text
    CSISection tree;
    tree.SetRecord(value.c_str(), value.c_str());
    tree.AddSection(value.c_str())->SetRecord("A", value.c_str());
    tree.SetRecord("After", "ok");
    SCOPED_TRACE(length);
    ExpectRoundTrip(&tree);
  }
  // A small first buffer grows too.
  CSISection back;
  ASSERT_TRUE(ReadText("( Name=" + std::string(300, 'x') + ";\r\n", &back, 4));
  EXPECT_EQ(std::string(300, 'x'), Value(&back, "Name"));
}

TEST(SITextReader, RoundTripOfNestedTree) {
  CSISection tree;
  tree.SetRecord("Top", "1");
  CSISection *a = tree.AddSection("A");
  a->AddSection("Empty");
  CSISection *b = a->AddSection("B");
  b->SetRecord("Deep", "x;y");
  b->AddSection("C")->AddSection("D")->SetRecord("E", "");
  a->SetRecord("AfterB", nullptr);
  tree.AddSection("Last");
  // Records and sections of one name, as the first-match rule produces them.
  tree.AddSection("Twin");
  tree.SetRecord("Twin", "1");
  tree.SetRecord("Twin", "2");
  ExpectRoundTrip(&tree);
}

// Arbitrary bytes never crash, hang or read outside the text; whatever was
// read can be written and read back to the same tree.
TEST(SITextReader, ArbitraryBytes) {
  std::mt19937 random(12345);
  const char alphabet[] = "(){}=;\\ \r\nab\x80\xFF";
  for (int round = 0; round < 3000; round++) {
    std::string text(random() % 64, '\0');
    for (char &c : text) {
      unsigned pick = random() % 20;
      c = pick < sizeof alphabet - 1 ? alphabet[pick] : static_cast<char>(random());
    }
    CSISection first;
    ReadText(text, &first, 8);
    std::string written = WriteText(&first);
    CSISection second;
    ASSERT_TRUE(ReadText(written, &second)) << written;
    std::string why;
    ASSERT_TRUE(SameTree(first, second, &why)) << why;
  }
}

TEST(SITextReader, NulBytesAndHighBytes) {
  const char bytes[] = "( A=x\0y;\r\n( B\xC0=\xFF\x80;\r\n";
  std::string text(bytes, sizeof bytes - 1);
  CSISection root;
  EXPECT_TRUE(ReadText(text, &root));
  EXPECT_EQ("x", Value(&root, "A"));  // a text ends at its first NUL
  EXPECT_EQ("\xFF\x80", Value(&root, "B\xC0"));
}

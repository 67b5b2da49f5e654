#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "si/SITextParser.h"
#include "tests/support/SIText.h"

namespace {

const char kExample[] =
    "( Name=a\\=b\\;c;\r\n( Note=line 1\r\nline 2;\r\n{ Sub;\r\n( Empty=;\r\n"
    "{ Inner;\r\n\r\n}\r\n\r\n}\r\n";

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
  EXPECT_EQ("a=b;c", Value(root, "Name"));
  EXPECT_EQ("line 1\r\nline 2", Value(root, "Note"));
  CSISection *sub = root.GetSection("Sub");
  ASSERT_FALSE(sub->IsNull());
  ASSERT_EQ(2u, sub->GetItemCount());
  EXPECT_EQ("", Value(*sub, "Empty"));
  CSISection *inner = sub->GetSection("Inner");
  ASSERT_FALSE(inner->IsNull());
  EXPECT_EQ(0u, inner->GetItemCount());
}

// The copying form reads the bytes it is given and nothing past them, into
// what the section already held, and tells a text cut inside an entry.
TEST(SITextReader, ReadsFromBytesGiven) {
  const std::string text = std::string(kExample) + "( Cut=past the size;\r\n";
  CSISection root("Kept");
  root.SetRecord("Before", "1");
  ASSERT_TRUE(ReadSIText(text.data(), sizeof kExample - 1, &root));
  EXPECT_EQ("Before=1,Name=a=b;c,Note=line 1\r\nline 2,Sub{Empty=,Inner{}}", DescribeTree(root));
  EXPECT_STREQ("Kept", root.GetName().Get());

  CSISection empty;
  EXPECT_TRUE(ReadSIText("", 0, &empty));
  EXPECT_EQ(0u, empty.GetItemCount());
  CSISection cut;
  EXPECT_FALSE(ReadSIText(kExample, 20, &cut));
  EXPECT_EQ("Name=a=b;c", DescribeTree(cut));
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
    std::string shape = DescribeTree(root);
    EXPECT_EQ(c.shape, shape) << c.text;
  }
}

TEST(SITextReader, ReadsIntoExistingSectionKeepingItsName) {
  CSISection root("Kept");
  root.SetRecord("Old", "1");
  ASSERT_TRUE(ReadText("( Old=2;\r\n( New=3;\r\n", &root));
  EXPECT_STREQ("Kept", root.GetName().Get());
  EXPECT_EQ(2u, root.GetItemCount());
  EXPECT_EQ("2", Value(root, "Old"));
}

TEST(SITextReader, EmptyTextReadsAsEmptySection) {
  CSISection empty;
  CSISection back;
  EXPECT_TRUE(ReadText(WriteText(&empty), &back));
  EXPECT_EQ(0u, back.GetItemCount());
}

TEST(SITextReader, RoundTripOfAwkwardNames) {
  const char *texts[] = {"end\\",
                         "\\",
                         "\\\\",
                         "a\\=b",
                         "x\\;",
                         "(){}=;\\",
                         "\\(",
                         "line\r\nbreak",
                         "\xC0\xEC\xE5 \xFF",
                         " lead"};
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
  EXPECT_EQ(std::string(300, 'x'), Value(back, "Name"));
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
  EXPECT_EQ("x", Value(root, "A"));  // a text ends at its first NUL
  EXPECT_EQ("\xFF\x80", Value(root, "B\xC0"));
}

namespace {

std::string Repeat(const std::string &piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; i++) out += piece;
  return out;
}

// What the writer gives for a chain of depth sections named a whose last
// holds v=1.
std::string DeepText(size_t depth) {
  return Repeat("\x7B\x20\x61\x3B\x0D\x0A", depth) + "( v=1;\r\n" +
         Repeat("\x0D\x0A\x7D\x0D\x0A", depth);
}

// count distinct records at one level.
std::string WideText(size_t count) {
  std::string out;
  for (size_t i = 0; i < count; i++)
    out += "( r" + std::to_string(i) + "=" + std::to_string(i) + ";\r\n";
  return out;
}

// Processor seconds of reading each of texts once; processor time, so
// that other work on the machine does not count.
double ReadSeconds(const std::vector<std::string> &texts) {
  std::clock_t start = std::clock();
  for (const std::string &text : texts) {
    CSISection root;
    EXPECT_TRUE(ReadText(text, &root));
  }
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

}  // namespace

// Millions of levels with the thread's usual stack: read, written back byte
// for byte, copied, compared and destroyed, none of it recursing.
TEST(SITextReader, DeepDocumentReadsAndWritesBack) {
  const size_t depth = 2000000;
  std::string text = DeepText(depth);
  CSISection root;
  ASSERT_TRUE(ReadText(text, &root));
  EXPECT_TRUE(WriteText(&root) == text);
  CSISection copy(root);
  std::string why;
  EXPECT_TRUE(SameTree(root, copy, &why)) << why;
  // Unclosed sections need no closing.
  CSISection open;
  EXPECT_TRUE(ReadText(Repeat("{ a;\r\n", depth) + "( v=1;\r\n", &open));
  EXPECT_TRUE(SameTree(root, open, &why)) << why;
}

TEST(SITextReader, MillionRecordsRead) {
  const size_t count = 1000000;
  std::string text = WideText(count);
  CSISection root;
  ASSERT_TRUE(ReadText(text, &root));
  ASSERT_EQ(count, root.GetItemCount());
  EXPECT_EQ("999999", Value(root, "r999999"));
  // The same names again update in place; sections of those names are
  // hidden behind the records and appended.
  ASSERT_TRUE(ReadText(WideText(count) + "{ r0;\r\n( in=1;\r\n}\r\n{ r0;\r\n}\r\n", &root));
  EXPECT_EQ(count + 2, root.GetItemCount());
  EXPECT_TRUE(WriteText(&root) == text + "{ r0;\r\n( in=1;\r\n\r\n}\r\n{ r0;\r\n\r\n}\r\n");
}

// One document of 400,000 entries reads in about the time of a hundred
// of 4,000 entries, never the hundred times longer of a scan over all
// earlier siblings. The bound sits a factor of five from both, so caches
// and a busy machine cannot tip it; the speed itself is measured by the
// benchmarks.
TEST(SITextReader, ReadingTimeGrowsLinearly) {
  struct Case {
    const char *what;
    std::string (*text)(size_t);
  } cases[] = {{"deep", DeepText}, {"wide", WideText}};
  for (const Case &c : cases) {
    std::vector<std::string> small(100, c.text(4000)), large(1, c.text(400000));
    double smallSeconds = 1e9, largeSeconds = 1e9;
    for (int run = 0; run < 3; run++) {
      smallSeconds = std::min(smallSeconds, ReadSeconds(small));
      largeSeconds = std::min(largeSeconds, ReadSeconds(large));
      if (largeSeconds > 100 * smallSeconds) break;  // plainly quadratic; spare the reruns
    }
    EXPECT_LT(largeSeconds, 20 * smallSeconds + 0.05)
        << c.what << ": 100 small in " << smallSeconds << " s, one large in " << largeSeconds
        << " s";
  }
}

// The reader's index must place every entry where SetRecord and AddSection
// would: random entries over a few names, replayed through them into the
// expected tree, also on top of children that were there before.
TEST(SITextReader, PlacesEntriesAsTheModelDoes) {
  std::mt19937 random(777);
  const char *names[] = {"a", "b", "c", "a\\;", "\xE0"};
  for (int round = 0; round < 300; round++) {
    CSISection expected, actual;
    if (round % 2) {
      expected.SetRecord("b", "old");
      expected.AddSection("a")->AddSection("c")->SetRecord("a", "old");
      expected.AddSection("c");
      actual = expected;
    }
    std::string text;
    std::vector<CSISection *> open(1, &expected);
    for (int entry = 0; entry < 200; entry++) {
      const char *name = names[random() % 5];
      std::string unescaped = name[1] == '\\' ? "a;" : name;
      unsigned pick = random() % 8;
      if (pick < 4) {
        std::string value = std::to_string(entry);
        text += std::string("( ") + name + "=" + value + ";\r\n";
        open.back()->SetRecord(unescaped.c_str(), value.c_str());
      } else if (pick < 7) {
        text += std::string("{ ") + name + ";\r\n";
        open.push_back(open.back()->AddSection(unescaped.c_str()));
      } else if (open.size() > 1) {
        text += "}\r\n";
        open.pop_back();
      }
    }
    ASSERT_TRUE(ReadText(text, &actual)) << text;
    std::string why;
    ASSERT_TRUE(SameTree(expected, actual, &why)) << why << "\n" << text;
  }
}

// Names written in rising order are appended without a lookup; the first
// name out of order, and every entry after it, must still land where
// SetRecord and AddSection would put it.
TEST(SITextReader, RisingNamesThenRepeats) {
  std::mt19937 random(4242);
  for (int round = 0; round < 200; round++) {
    CSISection expected;
    std::string text;
    std::vector<CSISection *> open(1, &expected);
    unsigned rising = random() % 24;
    for (unsigned entry = 0; entry < 60; entry++) {
      // Rising names first: shorter before longer, then by bytes.
      unsigned number = entry < rising ? entry * 3 : random() % (3 * rising + 2);
      std::string name = "n" + std::to_string(number);
      unsigned pick = random() % 8;
      if (pick < 4) {
        std::string value = std::to_string(entry);
        text += "( " + name + "=" + value + ";\r\n";
        open.back()->SetRecord(name.c_str(), value.c_str());
      } else if (pick < 7) {
        text += "{ " + name + ";\r\n";
        open.push_back(open.back()->AddSection(name.c_str()));
      } else if (open.size() > 1) {
        text += "}\r\n";
        open.pop_back();
      }
    }
    CSISection actual;
    ASSERT_TRUE(ReadText(text, &actual)) << text;
    std::string why;
    ASSERT_TRUE(SameTree(expected, actual, &why)) << why << "\n" << text;
  }
}

// Names that differ only after a zero byte are one name; equal lengths
// before it are compared by bytes.
TEST(SITextReader, RisingNamesCutAtAZeroByte) {
  const char bytes[] = "( a=1;\r\n( b\0x=2;\r\n( b\0y=3;\r\n( ba=4;\r\n( b=5;\r\n";
  CSISection root;
  ASSERT_TRUE(ReadText(std::string(bytes, sizeof bytes - 1), &root));
  EXPECT_EQ("a=1,b=5,ba=4", DescribeTree(root));
}

// A name read straight from the text is followed there by more text, not
// by a zero: a child whose name it begins, or that begins it, is another.
TEST(SITextReader, NamesThatArePrefixesOfEachOther) {
  for (int fill : {0, 10}) {  // a few children are scanned, many indexed
    std::string text = "( ab=1;\r\n( a=2;\r\n( abc=3;\r\n";
    for (int i = 0; i < fill; i++) text += "( x" + std::to_string(i) + "=0;\r\n";
    text += "( a=4;\r\n( abc=5;\r\n( ab=6;\r\n{ a;\r\n}\r\n{ abcd;\r\n}\r\n";
    CSISection root;
    ASSERT_TRUE(ReadText(text, &root)) << text;
    EXPECT_EQ(5u + fill, root.GetItemCount());
    EXPECT_EQ("6", Value(root, "ab"));
    EXPECT_EQ("4", Value(root, "a"));
    EXPECT_EQ("5", Value(root, "abc"));
    EXPECT_TRUE(root.GetSection("abcd")->GetType() == CSIBase::TypeSection);
    EXPECT_FALSE(root.GetSection("abcd")->IsNull());
  }
}

// Long values are gathered into a buffer sized for each and handed to their
// record; the texts after them read into the buffer again.
TEST(SITextReader, LongValuesAmongShortOnes) {
  const size_t mib = 1 << 20;
  auto repeat = [](const char *piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; i++) text += piece;
    return text;
  };
  const std::string text = "( A=" + repeat("\\;", 2 * mib) + ";\r\n" +  // every byte escaped
                           "( B=x\\;y;\r\n" +                           // short, after a long one
                           "( C=" + std::string(mib + 5, 'c') +
                           "\\=;\r\n" +  // one escape at the end
                           "( N\\;ame=" + repeat("\\(", mib + 1) + ";\r\n" +  // name gathered first
                           "( D=" + repeat("ab\\\\", mib / 2) + "\\;;\r\n";
  CSISection root;
  ASSERT_TRUE(ReadSIText(text.data(), text.size(), &root));
  ASSERT_EQ(5u, root.GetItemCount());
  EXPECT_TRUE(root.GetRecord("A")->ValueRef().Equals(std::string(2 * mib, ';').c_str()));
  EXPECT_TRUE(root.GetRecord("B")->ValueRef().Equals("x;y"));
  EXPECT_TRUE(root.GetRecord("C")->ValueRef().Equals((std::string(mib + 5, 'c') + "=").c_str()));
  EXPECT_TRUE(root.GetRecord("N;ame")->ValueRef().Equals(std::string(mib + 1, '(').c_str()));
  EXPECT_TRUE(root.GetRecord("D")->ValueRef().Equals((repeat("ab\\", mib / 2) + ";").c_str()));
  EXPECT_TRUE(WritesBackAs(&root, text.data(), text.size()));
}

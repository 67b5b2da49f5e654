#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "si/SITextParser.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/RefusingHeap.h"
#include "tests/support/TempDir.h"

namespace {

void Sample(CSISection *root) {
  root->SetRecord("MachineName", "PC;1");
  root->SetRecord("MachineDescr", "a\r\nb");
}

}  // namespace

TEST(SaveToFile, WritesExactlyTheText) {
  TempDir dir;
  CSISection root;
  Sample(&root);
  CSITextParser parser(4096);
  std::string path = dir.Path("out.si");
  ASSERT_TRUE(parser.SaveToFile(path.c_str(), &root));
  EXPECT_EQ("( MachineName=PC\\;1;\r\n( MachineDescr=a\r\nb;\r\n", ReadFile(path));
  EXPECT_EQ(1u, dir.Count());  // no temporary file left
  // The stream keeps the text written last.
  EXPECT_EQ(ReadFile(path).size(), parser.GetStream()->GetSize());
}

TEST(SaveToFile, EmptySectionGivesEmptyFile) {
  TempDir dir;
  std::string path = dir.Path("empty.si");
  WriteFile(path, "old content");
  CSISection root;
  CSITextParser parser(4096);
  ASSERT_TRUE(parser.SaveToFile(path.c_str(), &root));
  EXPECT_EQ("", ReadFile(path));
}

#ifndef _WIN32
TEST(SaveToFile, ReplacesExistingFileWithItsMode) {
  TempDir dir;
  std::string path = dir.Path("x.si");
  WriteFile(path, "a much longer previous content than the new one");
  chmod(path.c_str(), 0640);
  CSISection root;
  root.SetRecord("A", "1");
  CSITextParser parser(4096);
  ASSERT_TRUE(parser.SaveToFile(path.c_str(), &root));
  EXPECT_EQ("( A=1;\r\n", ReadFile(path));
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 0777);
}
#endif

TEST(SaveToFile, RefusedNamesAndMissingFolder) {
  TempDir dir;
  CSISection root;
  root.SetRecord("A", "1");
  CBasicStream stream(4096, nullptr);
  stream.Write("keep", 4);
  CSITextParser parser(&stream, 4096);
  EXPECT_FALSE(parser.SaveToFile(nullptr, &root));
  EXPECT_FALSE(parser.SaveToFile("", &root));
  EXPECT_EQ(4u, stream.GetSize());  // not touched
  std::string missing = dir.Path("no/such/folder/x.si");
  EXPECT_FALSE(parser.SaveToFile(missing.c_str(), &root));
  // The caller's stream was emptied and holds the new text.
  EXPECT_EQ("( A=1;\r\n",
            std::string(reinterpret_cast<char *>(stream.GetBuffer()), stream.GetSize()));
  std::string folderTarget = dir.Path("folder");
  ASSERT_TRUE(std::filesystem::create_directory(folderTarget));
  EXPECT_FALSE(parser.SaveToFile(folderTarget.c_str(), &root));
  EXPECT_EQ(1u, dir.Count());
}

TEST(SaveToFile, FailuresLeaveTheOldFileAndNoTemporary) {
  enum Fault { ShortWrite, FailedWrite, FailedSync, FailedClose, FailedRename };
  for (Fault fault : {ShortWrite, FailedWrite, FailedSync, FailedClose, FailedRename}) {
    TempDir dir;
    std::string path = dir.Path("x.si");
    WriteFile(path, "previous");
    FakePlatform fake;
    switch (fault) {
      case ShortWrite: fake.WriteLimit = 3; break;
      case FailedWrite: fake.WriteLimit = 0; break;
      case FailedSync: fake.FailSync = true; break;
      case FailedClose: fake.FailClose = true; break;
      case FailedRename: fake.FailRename = true; break;
    }
    ScopedPlatform scoped(&fake);
    CSISection root;
    root.SetRecord("A", "a value longer than three bytes");
    CSITextParser parser(4096);
    EXPECT_FALSE(parser.SaveToFile(path.c_str(), &root)) << fault;
    EXPECT_EQ("previous", ReadFile(path)) << fault;
    EXPECT_EQ(1u, dir.Count()) << fault;
  }
}

TEST(SaveToFile, StreamGrowthFailureLeavesFileUntouched) {
  TempDir dir;
  std::string path = dir.Path("x.si");
  WriteFile(path, "previous");
  CSISection root;
  root.SetRecord("A", std::string(5000, 'v').c_str());
  CSITextParser parser(4096);
  {
    RefusingHeap refusing;
    EXPECT_THROW(parser.SaveToFile(path.c_str(), &root), EBasicStream);
  }
  EXPECT_EQ("previous", ReadFile(path));
  EXPECT_EQ(1u, dir.Count());
}

#ifndef _WIN32
#include "tests/support/ScratchMount.h"

TEST(SaveToFile, RealFileSystemFaults) {
  for (bool readOnly : {false, true}) {
    ScratchMount disk(64);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    std::string path = disk.Path("x.si");
    WriteFile(path, "previous");
    if (readOnly) {
      ASSERT_TRUE(disk.MakeReadOnly());
    }
    CSISection root;
    // Larger than the disk when it is writable: it fills up mid-write.
    root.SetRecord("A", std::string(readOnly ? 10 : 200000, 'v').c_str());
    CSITextParser parser(4096);
    EXPECT_FALSE(parser.SaveToFile(path.c_str(), &root)) << readOnly;
    EXPECT_EQ("previous", ReadFile(path)) << readOnly;
    EXPECT_EQ(1u, disk.Count()) << readOnly;
  }
}
#endif

// SaveSIText writes the text a piece at a time, straight to the file: the
// bytes are those of the whole text, across the pieces' edges, and the same
// as SaveToFile's.
TEST(SaveSIText, WritesTheBytesOfTheWholeText) {
  const size_t piece = CSITextParser::kPieceSize;
  auto escapedSemicolons = [](size_t count) {
    std::string text;
    for (size_t i = 0; i < count; i++) text += "\\;";
    return text;
  };
  std::string recordsText;
  for (int i = 0; i < 30000; i++) recordsText += "( R" + std::to_string(i) + "=v;\r\n";
  struct Case {
    const char *what;
    std::string value, escaped;
  } cases[] = {
      {"short", "PC;1", "PC\\;1"},
      {"empty", "", ""},
      {"plain, over three pieces", std::string(3 * piece + 7, 'v'),
       std::string(3 * piece + 7, 'v')},
      {"every byte escaped", std::string(piece + 1, ';'), escapedSemicolons(piece + 1)},
      {"an escape at a piece's edge", std::string(piece - 1, 'v') + ";;",
       std::string(piece - 1, 'v') + "\\;\\;"},
  };
  for (const Case &c : cases) {
    TempDir dir;
    CSISection root;
    root.SetRecord("A", c.value.c_str());
    CSISection *section = root.AddSection("S");
    for (int i = 0; i < 30000; i++) section->AppendRecord(("R" + std::to_string(i)).c_str(), "v");
    const std::string expected = "( A=" + c.escaped + ";\r\n{ S;\r\n" + recordsText + "\r\n}\r\n";
    std::string streamed = dir.Path("streamed.si"), whole = dir.Path("whole.si");
    WriteFile(streamed, "previous");
    CStatus status;
    ASSERT_TRUE(SaveSIText(streamed.c_str(), &root, &status)) << c.what;
    CSITextParser parser(4096);
    ASSERT_TRUE(parser.SaveToFile(whole.c_str(), &root)) << c.what;
    EXPECT_TRUE(ReadFile(streamed) == expected) << c.what;
    EXPECT_TRUE(ReadFile(whole) == expected) << c.what;
    EXPECT_EQ(2u, dir.Count()) << c.what;  // no temporary file left
  }
  CSISection empty;
  TempDir dir;
  std::string path = dir.Path("empty.si");
  WriteFile(path, "old content");
  ASSERT_TRUE(SaveSIText(path.c_str(), &empty, nullptr));
  EXPECT_EQ("", ReadFile(path));
  EXPECT_FALSE(SaveSIText("", &empty, nullptr));
  EXPECT_FALSE(SaveSIText(nullptr, &empty, nullptr));
}

// A failure after some pieces reached the new file, or when it is closed or
// put in place, leaves the old file and no temporary.
TEST(SaveSIText, FailuresMidWriteLeaveTheOldFileAndNoTemporary) {
  enum Fault { LaterPieceShort, FirstWriteFails, FailedSync, FailedClose, FailedRename, NoFile };
  for (Fault fault :
       {LaterPieceShort, FirstWriteFails, FailedSync, FailedClose, FailedRename, NoFile}) {
    TempDir dir;
    std::string path = dir.Path("x.si");
    WriteFile(path, "previous");
    FakePlatform fake;
    switch (fault) {
      // "( A=" goes first, alone; the first piece of the value fails.
      case LaterPieceShort: fake.WriteLimit = 1000; break;
      case FirstWriteFails: fake.WriteLimit = 0; break;
      case FailedSync: fake.FailSync = true; break;
      case FailedClose: fake.FailClose = true; break;
      case FailedRename: fake.FailRename = true; break;
      case NoFile: fake.FailCreate = true; break;
    }
    ScopedPlatform scoped(&fake);
    CSISection root;
    root.SetRecord("A", std::string(3 * CSITextParser::kPieceSize, ';').c_str());
    CStatus status;
    EXPECT_FALSE(SaveSIText(path.c_str(), &root, &status)) << fault;
    EXPECT_FALSE(status.IsOk()) << fault;
    EXPECT_EQ("previous", ReadFile(path)) << fault;
    EXPECT_EQ(1u, dir.Count()) << fault;
  }
}

// Memory running out mid-write: the piece cannot grow for a long escaped
// value after the first bytes went to the new file.
TEST(SaveSIText, MemoryRunningOutMidWriteLeavesTheOldFile) {
  TempDir dir;
  std::string path = dir.Path("x.si");
  WriteFile(path, "previous");
  CSISection root;
  root.SetRecord("A", std::string(2 * CSITextParser::kPieceSize, ';').c_str());
  {
    RefusingHeap refusing(RefusingHeap::Growth);
    CStatus status;
    EXPECT_THROW(SaveSIText(path.c_str(), &root, &status), EBasicStream);
  }
  EXPECT_EQ("previous", ReadFile(path));
  EXPECT_EQ(1u, dir.Count());
}

/*
 * Runs whole inspections through RunInspection against a scripted user interface and a fake
 * platform, then checks the result, the messages shown, the close count and the file left in a
 * temporary directory. The fixture starts out with a name, a description, a file path and a seal
 * key that make a run succeed, and a test changes only what its case needs. The counters show how
 * far a run got: no dialog means it stopped at the texts, and no SystemInfoCalls means the
 * hardware was not probed. Counters and messages add up when a test runs the inspection more than
 * once.
 */
#include "app/core/InspectionWorkflow.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/Messages.h"
#include "platform/TextCodec.h"
#include "base/BasicStream.h"
#include "hardware/HardwareSealKey.h"
#include "hardware/MachineReport.h"
#include "si/SITextParser.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/RefusingHeap.h"
#include "tests/support/SIText.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

// The sealed block of the fake platform's machine (serial C4F19A2, processor
// 24A / 6 / 801) under the key TestKey12345678.
const char kSealedHex[] =
    "D194407BA87F9C9A95227081BA71227FEB438302AA501B8B2AC5D109D2355309E82D8FD36A8FB07181F8D2"
    "560A29941C22080088D0CDA3243D64FD100A83767FF294C3F71CB2DC885335CF7E5E2C487920F6109E8199"
    "2EE709C23E95FBF32689";

// Answers from plain fields and records what the run asks for. Messages keeps the order of
// display, so a test with several runs finds the second text at index 1 unless it clears the
// vector.
class FakeUi : public CInspectionUi {
 public:
  std::string Name, Description, File;
  bool Cancel = false;
  int Dialogs = 0;
  int Closes = 0;
  std::vector<std::string> Messages;

  std::string GetNameText() override { return Name; }
  std::string GetDescriptionText() override { return Description; }
  // The return value is the opposite of Cancel, and the dialog is counted before that, so a
  // cancelled one counts too.
  bool ExecuteSaveDialog() override {
    Dialogs++;
    return !Cancel;
  }
  std::string GetFileName() override { return File; }
  void ShowMessage(const std::string &text) override { Messages.push_back(text); }
  void Close() override { Closes++; }
};

// GoogleTest builds a new fixture for each test, so the directory, the counters and the messages
// never carry over from one test to the next.
class InspectionWorkflow : public ::testing::Test {
 protected:
  InspectionWorkflow() : m_Key("HARDWARE_SEAL_KEY", "TestKey12345678"), m_Scoped(&Fake) {
    Ui.Name = "PC-1";
    Ui.Description = "Office";
    Ui.File = Dir.Path("machine.si");
  }

  TempDir Dir;
  // Must stay declared before m_Scoped, which receives its address: members are built in this
  // order and destroyed in reverse, so the fake outlives the scope that uses it.
  FakePlatform Fake;
  FakeUi Ui;

 private:
  ScopedEnv m_Key;
  ScopedPlatform m_Scoped;
};

}  // namespace

TEST_F(InspectionWorkflow, WritesTheThreeRecordsByteForByte) {
  // The literal is split before the 1 because a hex escape takes every hex digit that follows, and
  // \x96 would swallow it. The expected text below is split for the same reason. The file holds
  // Windows-1251, so the two-byte D0 9F becomes CF and the three-byte E2 84 96 becomes B9.
  Ui.Name =
      "\xD0\x9F\xD0\x9A \xE2\x84\x96"
      "1";  // "ПК №1" in UTF-8
  Ui.Description = "AB\r\nCD\r\nEF";
  ASSERT_EQ(InspectionWritten, RunInspection(&Ui));
  EXPECT_EQ(1, Ui.Closes);
  ASSERT_EQ(1u, Ui.Messages.size());
  EXPECT_EQ(MsgWritten, Ui.Messages[0]);
  EXPECT_EQ(std::string("( MachineName=\xCF\xCA \xB9"
                        "1;\r\n"
                        "( MachineDescr=AB\r\nCD\r\nEF;\r\n"
                        "( Hardware=") +
                kSealedHex + ";\r\n",
            ReadFile(Ui.File));
}

TEST_F(InspectionWorkflow, NameChecks) {
  // An empty name ends the run before the dialog and the probe, so neither counter moves.
  Ui.Name = "";
  EXPECT_EQ(InspectionNoName, RunInspection(&Ui));
  EXPECT_EQ(0, Ui.Dialogs);
  EXPECT_EQ(0, Fake.SystemInfoCalls);
  ASSERT_EQ(1u, Ui.Messages.size());
  EXPECT_EQ(MsgNameMissing, Ui.Messages[0]);
  EXPECT_EQ(0u, Dir.Count());

  Ui.Name = "   ";  // blanks are a name
  ASSERT_EQ(InspectionWritten, RunInspection(&Ui));
  CSISection file;
  ASSERT_TRUE(ReadText(ReadFile(Ui.File), &file));
  EXPECT_STREQ("   ", file.GetRecord("MachineName")->GetValue().Get());
}

TEST_F(InspectionWorkflow, CancelShowsNothing) {
  // Cancelling is a result of its own, not a failure: no message appears, the window stays open,
  // and the hardware is not read because the dialog comes first.
  Ui.Cancel = true;
  EXPECT_EQ(InspectionCancelled, RunInspection(&Ui));
  EXPECT_TRUE(Ui.Messages.empty());
  EXPECT_EQ(0, Ui.Closes);
  EXPECT_EQ(0u, Dir.Count());
  EXPECT_EQ(0, Fake.SystemInfoCalls);
}

TEST_F(InspectionWorkflow, EmptyDescriptionStillWritten) {
  Ui.Description = "";
  ASSERT_EQ(InspectionWritten, RunInspection(&Ui));
  CSISection file;
  ASSERT_TRUE(ReadText(ReadFile(Ui.File), &file));
  // The empty description keeps its own record, so the count stays three and Hardware stays at
  // index 2.
  ASSERT_EQ(3u, file.GetItemCount());
  const char *order[] = {"MachineName", "MachineDescr", "Hardware"};
  for (uint32_t i = 0; i < 3; i++) EXPECT_STREQ(order[i], file.GetItem(i)->GetName().Get());
  EXPECT_STREQ("", file.GetRecord("MachineDescr")->GetValue().Get());
}

TEST_F(InspectionWorkflow, SpecialCharactersEscapedAndReadBack) {
  Ui.Name = "a;b{c}";
  // For the description only the round trip is checked, with brackets, an equals sign, a backslash
  // and a line break in it. The exact escaped form is checked for the name alone, where a
  // backslash goes before the semicolon and each brace.
  Ui.Description = "x=(y)\\z;\r\n}";
  ASSERT_EQ(InspectionWritten, RunInspection(&Ui));
  std::string bytes = ReadFile(Ui.File);
  EXPECT_NE(std::string::npos, bytes.find("( MachineName=a\\;b\\{c\\};\r\n"));
  CSISection file;
  ASSERT_TRUE(ReadText(bytes, &file));
  EXPECT_STREQ("a;b{c}", file.GetRecord("MachineName")->GetValue().Get());
  EXPECT_STREQ("x=(y)\\z;\r\n}", file.GetRecord("MachineDescr")->GetValue().Get());
}

TEST_F(InspectionWorkflow, ReplacesAnExistingFile) {
  // The old content is longer than the new file. Writing over it without truncating would leave
  // the size at 5000 and fail the last check.
  WriteFile(Ui.File, std::string(5000, 'o'));
  ASSERT_EQ(InspectionWritten, RunInspection(&Ui));
  EXPECT_EQ(0u, ReadFile(Ui.File).find("( MachineName=PC-1;\r\n"));
  EXPECT_LT(ReadFile(Ui.File).size(), 5000u);
}

TEST_F(InspectionWorkflow, SealKeyMissingOrMalformed) {
  // The third key is as long as the fixture's valid one and differs only in its last character, so
  // it is refused for that character and not for its length.
  for (const char *key : {static_cast<const char *>(nullptr), "short", "TestKey1234567!"}) {
    ScopedEnv scoped("HARDWARE_SEAL_KEY", key);
    // With a built-in key a missing variable is no failure, so that case does not apply.
    if (key == nullptr && HasBuiltInHardwareSealKey()) continue;
    // A new interface for each key keeps the expected message count at one.
    FakeUi ui;
    ui.Name = "PC";
    ui.File = Dir.Path("k.si");
    EXPECT_EQ(InspectionSealFailed, RunInspection(&ui));
    ASSERT_EQ(1u, ui.Messages.size());
    EXPECT_EQ(std::string(MsgInspectionFailed) + "\n" + MsgSealKeyInvalid, ui.Messages[0]);
    // The message must not repeat the key. The third key starts with this text, so quoting it
    // would be caught here.
    EXPECT_EQ(std::string::npos, ui.Messages[0].find("TestKey"));
    EXPECT_EQ(0, ui.Closes);
    EXPECT_EQ(0u, Dir.Count());
  }
}

TEST_F(InspectionWorkflow, WriteFailureThenRetryProbesAgain) {
  Ui.File = Dir.Path("missing/folder/machine.si");
  EXPECT_EQ(InspectionWriteFailed, RunInspection(&Ui));
  ASSERT_EQ(1u, Ui.Messages.size());
  // The path (here up to the missing folder, on Windows all of it), then
  // the system's reason in its own words: ENOENT here, ERROR_PATH_NOT_FOUND
  // (3) on Windows.
  const std::string prefix = std::string(MsgWriteFailed) + "\n" + Dir.Path("missing");
  ASSERT_EQ(0u, Ui.Messages[0].find(prefix)) << Ui.Messages[0];
  // Takes what follows the last colon and space, since the path comes before the reason. If there
  // were none, npos + 2 would wrap to 1 and the comparison below would fail without throwing.
  const std::string reason = Ui.Messages[0].substr(Ui.Messages[0].rfind(": ") + 2);
  EXPECT_TRUE(reason == SystemErrorText(ENOENT) || reason == SystemErrorText(3)) << reason;
  EXPECT_EQ(0, Ui.Closes);
  // The hardware is read before the file is opened, so a failed write has already cost one probe.
  EXPECT_EQ(1, Fake.SystemInfoCalls);

  Ui.File = "";
  EXPECT_EQ(InspectionWriteFailed, RunInspection(&Ui));
  EXPECT_EQ(MsgWriteFailed, Ui.Messages[1]);  // no path, no reason to name

  Ui.File = Dir.Path("machine.si");
  Fake.Serial = 0xABCD;  // the second run reads the hardware anew
  EXPECT_EQ(InspectionWritten, RunInspection(&Ui));
  // Three runs give three probes, failed ones included: no result is kept for a retry.
  EXPECT_EQ(3, Fake.SystemInfoCalls);
  EXPECT_NE(std::string::npos, ReadFile(Ui.File).find("( Hardware="));
  EXPECT_EQ(std::string::npos, ReadFile(Ui.File).find(kSealedHex));
}

TEST_F(InspectionWorkflow, CharacterWindows1251CannotHold) {
  // The field character is the first one that cannot be encoded. The Chinese description has two,
  // but the message must close its quotation mark right after U+4E2D.
  struct Case {
    const char *name;
    const char *description;
    const char *character;
    const char *code;
  } cases[] = {
      {"PC \xE2\x9C\x93", "", "\xE2\x9C\x93", "U+2713"},             // check mark in the name
      {"PC", "\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD", "U+4E2D"},  // Chinese in the description
      {"PC\xF0\x9F\x98\x80", "", "\xF0\x9F\x98\x80", "U+1F600"},
      {"PC\xFF", "", "\xEF\xBF\xBD", "U+FFFD"},  // not UTF-8 at all
  };
  for (const Case &c : cases) {
    FakeUi ui;
    ui.Name = c.name;
    ui.Description = c.description;
    ui.File = Dir.Path("x.si");
    EXPECT_EQ(InspectionBadCharacter, RunInspection(&ui)) << c.code;
    ASSERT_EQ(1u, ui.Messages.size());
    EXPECT_NE(std::string::npos, ui.Messages[0].find(std::string("„") + c.character + "“"))
        << ui.Messages[0];
    EXPECT_NE(std::string::npos, ui.Messages[0].find(c.code)) << ui.Messages[0];
    // Both texts are checked before the dialog opens, so the user is not asked for a file that
    // cannot be written.
    EXPECT_EQ(0, ui.Dialogs);
  }
  EXPECT_EQ(0, Fake.SystemInfoCalls);
  EXPECT_EQ(0u, Dir.Count());
}

TEST_F(InspectionWorkflow, OutOfMemoryPassesThroughWithNoFile) {
  // The hardware stream cannot grow: the description text is written into a
  // stream that refuses every block, so the failure raises.
  {
    // The inner braces give the heap back before the checks below run.
    RefusingHeap refusing(RefusingHeap::Everything);
    EXPECT_THROW(RunInspection(&Ui), EBasicStream);
  }
  EXPECT_EQ(0, Ui.Closes);
  EXPECT_TRUE(Ui.Messages.empty());
  EXPECT_EQ(0u, Dir.Count());
}

TEST_F(InspectionWorkflow, OutOfMemoryReportedOnceWithNoFile) {
  // Declared outside the braces so that the result outlives the refusing heap. This entry point
  // turns the exception of the previous test into a result and a single message.
  EInspectionResult result;
  {
    RefusingHeap refusing(RefusingHeap::Everything);
    result = RunInspectionReportingMemory(&Ui);
  }
  EXPECT_EQ(InspectionOutOfMemory, result);
  ASSERT_EQ(1u, Ui.Messages.size());
  EXPECT_EQ(MsgOutOfMemory, Ui.Messages[0]);
  EXPECT_EQ(0, Ui.Closes);
  EXPECT_EQ(0u, Dir.Count());

  // With memory back, the same run writes the file.
  Ui.Messages.clear();
  EXPECT_EQ(InspectionWritten, RunInspectionReportingMemory(&Ui));
  EXPECT_EQ(1u, Dir.Count());
}

// Each text is asked of the user interface once.
TEST_F(InspectionWorkflow, TextsAreReadOnce) {
  // Counts each read and passes it on to FakeUi. A second read could return a text other than the
  // one already checked, if the field changed in between.
  struct CountingUi : FakeUi {
    int NameReads = 0, DescriptionReads = 0;
    std::string GetNameText() override {
      NameReads++;
      return FakeUi::GetNameText();
    }
    std::string GetDescriptionText() override {
      DescriptionReads++;
      return FakeUi::GetDescriptionText();
    }
  } ui;
  ui.Name = "PC";
  ui.Description = "D";
  ui.File = Dir.Path("once.si");
  EXPECT_EQ(InspectionWritten, RunInspection(&ui));
  EXPECT_EQ(1, ui.NameReads);
  EXPECT_EQ(1, ui.DescriptionReads);
}

// The window's box says the same as the batch run: a volume that was not
// read is not sealed, and the second line says which source failed.
TEST_F(InspectionWorkflow, VolumeNotReadWarnsOnTheSecondLineOfTheSuccessMessage) {
  // The source is named first and then made to fail, because the warning has to quote both its
  // name and the device path.
  Fake.VolumeSource.Set("libblkid", "/dev/sda1", ValueStable);
  Fake.VolumeFails = true;
  ASSERT_EQ(InspectionWritten, RunInspection(&Ui));
  ASSERT_EQ(1u, Ui.Messages.size());
  EXPECT_EQ(std::string(MsgWritten) + "\n" +
                MsgDeviceNotSealed("HDD (Hard disk drive)", "libblkid, /dev/sda1"),
            Ui.Messages[0]);
  // A warning does not change the outcome: the result is still InspectionWritten and the window
  // closes.
  EXPECT_EQ(1, Ui.Closes);
  EXPECT_NE(std::string::npos, ReadFile(Ui.File).find("( Hardware="));
}

TEST_F(InspectionWorkflow, UnstableVolumeWarnsOnTheSecondLineOfTheSuccessMessage) {
  Fake.VolumeSource = FakePlatform::Source("statfs f_fsid", ValueUnstable);
  CMachineReport report;
  // The optional report gives the caller the same finding that the user sees as text.
  ASSERT_EQ(InspectionWritten, RunInspection(&Ui, &report));
  ASSERT_EQ(1u, Ui.Messages.size());
  EXPECT_EQ(std::string(MsgWritten) + "\n" + MsgUnstableIdentity, Ui.Messages[0]);
  EXPECT_TRUE(report.HasUnstableValue());
  // The file is written all the same.
  EXPECT_NE(std::string::npos, ReadFile(Ui.File).find("( Hardware="));
}

// The Win32 window under Wine, on a display: the workflow's cases through
// the window's own button. Message boxes and the save dialog are answered by
// the tests, so nothing waits for a person.
#include "app/win32/MainWin32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/Messages.h"
#include "app/win32/WideText.h"
#include "app/core/WindowLayout.h"
#include "app/win32/MessageBox.h"
#include "app/win32/SaveDialog.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/Win32Controls.h"

namespace {

// The fixture's member order matters: Fake is declared before m_Scoped, which takes its address,
// so the fake is built first and destroyed last. The window is created in the constructor's body,
// when the key's variable and the fake platform are already in place.
class MainWin32 : public ::testing::Test {
 protected:
  MainWin32() : m_Key("HARDWARE_SEAL_KEY", "TestKey12345678"), m_Scoped(&Fake) {
    // Both callbacks capture this, so the destructor clears them; left installed, they would point
    // into a fixture that no longer exists.
    TMessageBox::SetAnswerer([this](const std::string &text) { Messages.push_back(text); });
    TSaveDialog::SetTyper([this](TSaveDialog *, std::wstring *name) {
      // Counted before the cancel check, so a cancelled dialog counts as one that was shown.
      Dialogs++;
      if (Typed.empty()) return false;  // a person cancelling
      *name = Utf8ToWide(Typed);
      return true;
    });
    Created = Form.Create(GetModuleHandleW(nullptr));
  }
  ~MainWin32() override {
    TMessageBox::SetAnswerer(nullptr);
    TSaveDialog::SetTyper(nullptr);
  }

  // Presses Button1 as a click does: its notification to the window.
  void ClickButton1() {
    // SendMessageW returns only after the window has handled the click, so a test can look at
    // Messages and Dialogs on the next line.
    SendMessageW(Form.Handle, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Form.Button1), BN_CLICKED),
                 reinterpret_cast<LPARAM>(Form.Button1));
  }

  // Runs what the window posted to itself; true when it is gone.
  bool Closed() {
    // The loop takes what is queued for this thread and does not wait for more. A close after
    // success shows only here, so tests call this after the click.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    return Form.Handle == nullptr;
  }

  void Type(HWND control, const std::string &utf8) {
    SetWindowTextW(control, Utf8ToWide(utf8).c_str());
  }

  TempDir Dir;
  FakePlatform Fake;
  TMainForm Form;
  bool Created = false;
  std::vector<std::string> Messages;
  std::string Typed;  // UTF-8; empty: cancel
  int Dialogs = 0;

 private:
  ScopedEnv m_Key;
  ScopedPlatform m_Scoped;
};

}  // namespace

TEST_F(MainWin32, ControlsWhereTheLayoutPutsThem) {
  ASSERT_TRUE(Created) << GetLastError();
  RECT client;
  GetClientRect(Form.Handle, &client);
  // A client rectangle starts at 0,0, so its right and bottom are the width and height.
  EXPECT_EQ(MainFormLayout.Form.Width, client.right);
  EXPECT_EQ(MainFormLayout.Form.Height, client.bottom);
  struct Case {
    HWND control;
    CLayoutRect designed;
  } cases[] = {
      {Form.CompNameEdit, MainFormLayout.CompNameEdit},
      {Form.CompDescrMemo, MainFormLayout.CompDescrMemo},
      {Form.Button1, MainFormLayout.Button1},
      {Form.Button2, MainFormLayout.Button2},
  };
  for (const Case &c : cases) {
    RECT rect = ChildRect(c.control);
    EXPECT_EQ(c.designed.Left, rect.left);
    EXPECT_EQ(c.designed.Top, rect.top);
    // The right and bottom edges of a RECT lie just outside it, so the plain difference is the
    // width or height.
    EXPECT_EQ(c.designed.Width, rect.right - rect.left);
    EXPECT_EQ(c.designed.Height, rect.bottom - rect.top);
  }
  // A label may grow to its caption, never over the name's edit.
  EXPECT_LE(ChildRect(Form.Label1).right, MainFormLayout.CompNameEdit.Left - LabelGap);
}

TEST_F(MainWin32, EmptyNameAndCancelKeepTheWindow) {
  ASSERT_TRUE(Created) << GetLastError();
  // The name is still empty, so the click ends in a message and the save dialog is never reached.
  ClickButton1();
  ASSERT_EQ(1u, Messages.size());
  EXPECT_EQ(MsgNameMissing, Messages[0]);
  EXPECT_EQ(0, Dialogs);

  Type(Form.CompNameEdit, "PC");
  ClickButton1();  // cancelled in the dialog: no message, no file
  // The count stays at 1 because the earlier message is still in the list; a second one would mean
  // that cancelling had reported something.
  EXPECT_EQ(1u, Messages.size());
  EXPECT_EQ(1, Dialogs);
  EXPECT_EQ(0u, Dir.Count());
  EXPECT_FALSE(Closed());
}

TEST_F(MainWin32, SuccessWritesTheFileAndCloses) {
  ASSERT_TRUE(Created) << GetLastError();
  Type(Form.CompNameEdit, "ПК 7");
  Type(Form.CompDescrMemo, "AB\r\nCD");
  Typed = Dir.Path("machine");  // no extension typed
  ClickButton1();
  ASSERT_EQ(1u, Messages.size());
  EXPECT_EQ(MsgWritten, Messages[0]);
  // A result of 0 means that the file begins with this text, while an absent text would give npos.
  // The name is stored in Windows-1251, where ПК is CF CA, and the line break inside the
  // description is kept.
  EXPECT_EQ(0u, ReadFile(Dir.Path("machine.si"))
                    .find("( MachineName=\xCF\xCA 7;\r\n( MachineDescr=AB\r\nCD;\r\n( Hardware="));
  EXPECT_TRUE(Closed());
}

TEST_F(MainWin32, WriteFailureNamesThePathAndKeepsTheWindow) {
  ASSERT_TRUE(Created) << GetLastError();
  Type(Form.CompNameEdit, "PC");
  // The test makes no folder called missing, so the file cannot be created there.
  Typed = Dir.Path("missing\\x.si");
  ClickButton1();
  ASSERT_EQ(1u, Messages.size());
  // Only the start of the message is compared, because the reason after the colon is the system's
  // own wording; the size check then proves that some reason follows.
  std::string expected = std::string(MsgWriteFailed) + "\n" + Typed + ": ";
  EXPECT_EQ(expected, Messages[0].substr(0, expected.size()));
  EXPECT_GT(Messages[0].size(), expected.size()) << "the system's reason is missing";
  EXPECT_FALSE(Closed());
  wchar_t name[8] = L"";
  GetWindowTextW(Form.CompNameEdit, name, 8);
  EXPECT_EQ(std::wstring(L"PC"), name);
}

TEST_F(MainWin32, UnstableIdentityWarnsUnderTheSuccess) {
  ASSERT_TRUE(Created) << GetLastError();
  // The source is changed after the window exists and the warning still appears, so the volume is
  // looked up at the click and not at creation.
  Fake.VolumeSource = FakePlatform::Source("statfs f_fsid", ValueUnstable);
  Type(Form.CompNameEdit, "PC");
  Typed = Dir.Path("x.si");
  ClickButton1();
  // Success and warning share one box, and the warning does not stop the window from closing.
  ASSERT_EQ(1u, Messages.size());
  EXPECT_EQ(std::string(MsgWritten) + "\n" + MsgUnstableIdentity, Messages[0]);
  EXPECT_TRUE(Closed());
}

#include "app/win32/MainWin32.h"

#include <exception>
#include <new>

#include "app/core/Messages.h"
#include "app/win32/WideText.h"
#include "app/core/WindowLayout.h"
#include "app/win32/MessageBox.h"

namespace {

const wchar_t kClassName[] = L"VelmoraInspectorMainForm";
enum { IdCompNameEdit = 101, IdCompDescrMemo = 102, IdButton1 = 103 };
// Button2 answers to IDCANCEL, so that Escape presses it.
const int IdButton2 = IDCANCEL;

std::wstring WindowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  std::wstring text(length + 1, L'\0');
  int got = GetWindowTextW(window, &text[0], length + 1);
  text.resize(got > 0 ? got : 0);
  return text;
}

HWND Control(HWND parent, DWORD exStyle, const wchar_t *kind, const wchar_t *text, DWORD style,
             const CLayoutRect &rect, int id, HFONT font) {
  HWND control = CreateWindowExW(exStyle, kind, text, WS_CHILD | WS_VISIBLE | style, rect.Left,
                                 rect.Top, rect.Width, rect.Height, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

// The width of a control's caption in font, in pixels.
int CaptionWidth(HWND control, HFONT font) {
  std::wstring text = WindowText(control);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size = {0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size.cx;
}

// A copy of font at stretch percent of its width.
HFONT Condensed(HFONT font, HWND control, int stretch) {
  LOGFONTW logFont;
  GetObjectW(font, sizeof logFont, &logFont);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics;
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  logFont.lfWidth = metrics.tmAveCharWidth * stretch / 100;
  if (logFont.lfWidth < 1) logFont.lfWidth = 1;
  return CreateFontIndirectW(&logFont);
}

// Shows a label's caption whole, as the layout says; a condensed font it
// needs is returned, for the form to own, or null.
HFONT FitCaption(HWND label, HFONT font, const CLayoutRect &designed, const CLayoutRect &beside) {
  CLabelFit fit = FitLabel(designed, beside, CaptionWidth(label, font));
  HFONT condensed = nullptr;
  // A font's width in whole pixels per character only comes near the
  // stretch asked: narrower steps until the caption fits the room.
  for (int stretch = fit.Stretch; stretch < 100 && stretch >= 50; stretch -= 5) {
    if (condensed != nullptr) DeleteObject(condensed);
    condensed = Condensed(font, label, stretch);
    if (CaptionWidth(label, condensed) <= LabelRoom(designed, beside)) break;
  }
  if (condensed != nullptr)
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(condensed), FALSE);
  SetWindowPos(label, nullptr, 0, 0, fit.Width, designed.Height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return condensed;
}

}  // namespace

TMainForm::TMainForm()
    : Handle(nullptr),
      Label1(nullptr),
      CompNameEdit(nullptr),
      Label2(nullptr),
      CompDescrMemo(nullptr),
      Button1(nullptr),
      Button2(nullptr),
      m_Font(nullptr),
      m_LabelFonts{nullptr, nullptr} {
  SaveDlg.Title = Utf8ToWide(SaveDialogTitle);
  SaveDlg.Filter = Utf8ToWide(SaveDialogFilter);
  SaveDlg.DefaultExt = Utf8ToWide(SaveDialogDefaultExt);
  SaveDlg.Options =
      OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_ENABLESIZING | OFN_EXPLORER;
}

TMainForm::~TMainForm() {
  if (Handle != nullptr) DestroyWindow(Handle);
  if (m_Font != nullptr) DeleteObject(m_Font);
  for (HFONT font : m_LabelFonts)
    if (font != nullptr) DeleteObject(font);
}

bool TMainForm::Create(HINSTANCE instance) {
  WNDCLASSEXW windowClass;
  ZeroMemory(&windowClass, sizeof windowClass);
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  windowClass.hIcon = LoadIconW(instance, L"MAINICON");
  windowClass.hIconSm = windowClass.hIcon;
  RegisterClassExW(&windowClass);

  // Fixed dialog frame with system menu and minimize, around the client area.
  const CMainFormLayout &layout = MainFormLayout;
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  RECT frame = {0, 0, layout.Form.Width, layout.Form.Height};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  Handle = CreateWindowExW(exStyle, kClassName, Utf8ToWide(ApplicationTitle).c_str(), style,
                           layout.Form.Left, layout.Form.Top, frame.right - frame.left,
                           frame.bottom - frame.top, nullptr, nullptr, instance, this);
  if (Handle == nullptr) return false;

  // "MS Sans Serif", 8 points at 96 pixels per inch.
  m_Font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
  // Created in tab order: the name, the description, Button1, Button2.
  Label1 = Control(Handle, 0, L"STATIC", Utf8ToWide(CaptionLabel1).c_str(), SS_LEFTNOWORDWRAP,
                   layout.Label1, -1, m_Font);
  CompNameEdit = Control(Handle, WS_EX_CLIENTEDGE, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL,
                         layout.CompNameEdit, IdCompNameEdit, m_Font);
  SendMessageW(CompNameEdit, EM_SETLIMITTEXT, 0, 0);  // no length limit
  Label2 = Control(Handle, 0, L"STATIC", Utf8ToWide(CaptionLabel2).c_str(), SS_LEFTNOWORDWRAP,
                   layout.Label2, -1, m_Font);
  CompDescrMemo = Control(Handle, WS_EX_CLIENTEDGE, L"EDIT", L"",
                          WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL,
                          layout.CompDescrMemo, IdCompDescrMemo, m_Font);
  SendMessageW(CompDescrMemo, EM_SETLIMITTEXT, 0, 0);
  Button1 = Control(Handle, 0, L"BUTTON", Utf8ToWide(CaptionButton1).c_str(),
                    WS_TABSTOP | BS_PUSHBUTTON, layout.Button1, IdButton1, m_Font);
  Button2 = Control(Handle, 0, L"BUTTON", Utf8ToWide(CaptionButton2).c_str(),
                    WS_TABSTOP | BS_PUSHBUTTON, layout.Button2, IdButton2, m_Font);
  m_LabelFonts[0] = FitCaption(Label1, m_Font, layout.Label1, layout.CompNameEdit);
  m_LabelFonts[1] = FitCaption(Label2, m_Font, layout.Label2, layout.Button1);
  return true;
}

int TMainForm::Run() {
  ShowWindow(Handle, SW_SHOWNORMAL);
  UpdateWindow(Handle);
  SetFocus(CompNameEdit);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab, Shift+Tab and Escape as in a dialog.
    if (IsDialogMessageW(Handle, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

LRESULT CALLBACK TMainForm::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto *create = reinterpret_cast<CREATESTRUCTW *>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto *form = reinterpret_cast<TMainForm *>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (form == nullptr) break;
      if (LOWORD(w) == IdButton1 && HIWORD(w) == BN_CLICKED) form->Button1Click();
      if (LOWORD(w) == IdButton2) form->Button2Click();  // the button or Escape
      return 0;
    case WM_NEXTDLGCTL:
      // A multi-line edit asks its dialog to move on when Tab is pressed;
      // this window is the dialog, and DefWindowProc does nothing with it.
      {
        HWND next =
            LOWORD(l) ? reinterpret_cast<HWND>(w) : GetNextDlgTabItem(window, GetFocus(), w != 0);
        if (next == nullptr) return 0;
        SetFocus(next);
        // As a dialog does: an edit reached by Tab has its text selected.
        if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
          SendMessageW(next, EM_SETSEL, 0, -1);
      }
      return 0;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_DESTROY:
      if (form != nullptr) form->Handle = nullptr;
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

void TMainForm::Button1Click() { RunInspectionReportingMemory(this); }

void TMainForm::Button2Click() { Close(); }

std::string TMainForm::GetNameText() { return WideToUtf8(WindowText(CompNameEdit)); }

// A Windows edit control holds its lines with CR LF between them already.
std::string TMainForm::GetDescriptionText() { return WideToUtf8(WindowText(CompDescrMemo)); }

bool TMainForm::ExecuteSaveDialog() { return SaveDlg.Execute(Handle); }

// The path in the ANSI code page, as the file calls take it; a path that
// code page cannot spell comes back empty, and the write then fails.
std::string TMainForm::GetFileName() {
  std::string ansi;
  return WideToAnsi(SaveDlg.FileName, &ansi) ? ansi : std::string();
}

void TMainForm::ShowMessage(const std::string &text) { TMessageBox::Show(Handle, text); }

void TMainForm::Close() {
  if (Handle != nullptr) PostMessageW(Handle, WM_CLOSE, 0, 0);
}

int RunWin32Window() {
  // What escapes at start-up or from the loop is shown in a box, as the
  // application object of a window program does, and ends the program.
  try {
    TMainForm form;
    if (!form.Create(GetModuleHandleW(nullptr))) return 0;
    form.Run();
  } catch (const std::bad_alloc &) {
    MessageBoxW(nullptr, Utf8ToWide(MsgOutOfMemory).c_str(), Utf8ToWide(ApplicationTitle).c_str(),
                MB_OK);
  } catch (const std::exception &e) {
    // The exception's text is in the ANSI code page.
    std::string title;
    WideToAnsi(Utf8ToWide(ApplicationTitle), &title);
    MessageBoxA(nullptr, e.what(), title.c_str(), MB_OK);
  }
  return 0;
}

#include "app/win32/MainWin32.h"

#include <exception>
#include <new>

#include "app/core/Messages.h"
#include "app/win32/WideText.h"
#include "app/core/WindowLayout.h"
#include "app/win32/MessageBox.h"

namespace {

const wchar_t kClassName[] = L"VelmoraInspectorMainForm";
// A fixed dialog frame with the system menu and minimize.
const DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
const DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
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

// A designed rectangle (at 96 dots per inch) at dpi.
CLayoutRect Scaled(const CLayoutRect &rect, int dpi) {
  return {MulDiv(rect.Left, dpi, 96), MulDiv(rect.Top, dpi, 96), MulDiv(rect.Width, dpi, 96),
          MulDiv(rect.Height, dpi, 96)};
}

// The window's dots per inch: GetDpiForWindow where Windows has it (10,
// version 1607, and later: the monitor's), else the screen's.
int WindowDpi(HWND window) {
  typedef UINT(WINAPI * DpiForWindow)(HWND);
  HMODULE user = GetModuleHandleW(L"user32.dll");
  DpiForWindow call = user != nullptr ? reinterpret_cast<DpiForWindow>(reinterpret_cast<void (*)()>(
                                            GetProcAddress(user, "GetDpiForWindow")))
                                      : nullptr;
  if (call != nullptr && window != nullptr) {
    UINT dpi = call(window);
    if (dpi >= 48) return static_cast<int>(dpi);
  }
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi >= 48 ? dpi : 96;
}

void Place(HWND control, const CLayoutRect &rect) {
  SetWindowPos(control, nullptr, rect.Left, rect.Top, rect.Width, rect.Height,
               SWP_NOZORDER | SWP_NOACTIVATE);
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
      m_LabelFonts{nullptr, nullptr},
      m_Dpi(96) {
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

  // Fixed dialog frame with system menu and minimize, around the client
  // area; placed and sized for the screen's dots per inch, then for the
  // window's own.
  const CMainFormLayout &layout = MainFormLayout;
  int dpi = WindowDpi(nullptr);
  CLayoutRect form = Scaled(layout.Form, dpi);
  Handle =
      CreateWindowExW(kExStyle, kClassName, Utf8ToWide(ApplicationTitle).c_str(), kStyle, form.Left,
                      form.Top, form.Width, form.Height, nullptr, nullptr, instance, this);
  if (Handle == nullptr) return false;

  // Created in tab order: the name, the description, Button1, Button2; laid
  // out below.
  CLayoutRect none = {0, 0, 0, 0};
  Label1 = Control(Handle, 0, L"STATIC", Utf8ToWide(CaptionLabel1).c_str(), SS_LEFTNOWORDWRAP, none,
                   -1, nullptr);
  CompNameEdit = Control(Handle, WS_EX_CLIENTEDGE, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, none,
                         IdCompNameEdit, nullptr);
  SendMessageW(CompNameEdit, EM_SETLIMITTEXT, 0, 0);  // no length limit
  Label2 = Control(Handle, 0, L"STATIC", Utf8ToWide(CaptionLabel2).c_str(), SS_LEFTNOWORDWRAP, none,
                   -1, nullptr);
  CompDescrMemo = Control(Handle, WS_EX_CLIENTEDGE, L"EDIT", L"",
                          WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, none,
                          IdCompDescrMemo, nullptr);
  SendMessageW(CompDescrMemo, EM_SETLIMITTEXT, 0, 0);
  Button1 = Control(Handle, 0, L"BUTTON", Utf8ToWide(CaptionButton1).c_str(),
                    WS_TABSTOP | BS_PUSHBUTTON, none, IdButton1, nullptr);
  Button2 = Control(Handle, 0, L"BUTTON", Utf8ToWide(CaptionButton2).c_str(),
                    WS_TABSTOP | BS_PUSHBUTTON, none, IdButton2, nullptr);
  LayOut(WindowDpi(Handle));
  return true;
}

void TMainForm::LayOut(int dpi, const RECT *place) {
  const CMainFormLayout &layout = MainFormLayout;
  m_Dpi = dpi;
  // The client area at dpi, and the frame around it.
  CLayoutRect client = Scaled(layout.Form, dpi);
  RECT frame = {0, 0, client.Width, client.Height};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  RECT now;
  GetWindowRect(Handle, &now);
  const RECT &corner = place != nullptr ? *place : now;
  SetWindowPos(Handle, nullptr, corner.left, corner.top, frame.right - frame.left,
               frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);

  // "MS Sans Serif", 8 points: 11 pixels at 96 dots per inch.
  HFONT font = CreateFontW(-MulDiv(11, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
  const struct {
    HWND control;
    const CLayoutRect &rect;
  } controls[] = {{Label1, layout.Label1},   {CompNameEdit, layout.CompNameEdit},
                  {Label2, layout.Label2},   {CompDescrMemo, layout.CompDescrMemo},
                  {Button1, layout.Button1}, {Button2, layout.Button2}};
  for (const auto &c : controls) {
    Place(c.control, Scaled(c.rect, dpi));
    SendMessageW(c.control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  // The old fonts go once no control uses them.
  HFONT old[3] = {m_Font, m_LabelFonts[0], m_LabelFonts[1]};
  m_Font = font;
  m_LabelFonts[0] =
      FitCaption(Label1, font, Scaled(layout.Label1, dpi), Scaled(layout.CompNameEdit, dpi));
  m_LabelFonts[1] =
      FitCaption(Label2, font, Scaled(layout.Label2, dpi), Scaled(layout.Button1, dpi));
  for (HFONT unused : old)
    if (unused != nullptr) DeleteObject(unused);
  InvalidateRect(Handle, nullptr, TRUE);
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
    case WM_DPICHANGED:
      // Moved to a monitor of other dots per inch: laid out anew there.
      if (form != nullptr) form->LayOut(HIWORD(w), reinterpret_cast<const RECT *>(l));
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

#include "app/win32/SaveDialog.h"

#include <commdlg.h>

#include <utility>
#include <vector>

namespace {

std::function<bool(TSaveDialog *, std::wstring *)> &Typer() {
  static std::function<bool(TSaveDialog *, std::wstring *)> typer;
  return typer;
}

// The default extension where the name's last component has none, as the
// dialog adds it.
std::wstring WithDefaultExt(const std::wstring &name, const std::wstring &ext) {
  size_t leaf = name.find_last_of(L"\\/:");
  leaf = leaf == std::wstring::npos ? 0 : leaf + 1;
  if (ext.empty() || name.find(L'.', leaf) != std::wstring::npos) return name;
  return name + L"." + ext;
}

}  // namespace

bool TSaveDialog::Execute(HWND owner) {
  if (Typer()) {
    std::wstring name = FileName;
    if (!Typer()(this, &name)) return false;
    FileName = WithDefaultExt(name, DefaultExt);
    return true;
  }
  // "description|pattern" becomes the double-zero list the dialog takes.
  std::wstring filter = Filter;
  for (wchar_t &c : filter)
    if (c == L'|') c = L'\0';
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  std::vector<wchar_t> file(32768, L'\0');
  FileName.copy(file.data(), file.size() - 1);
  OPENFILENAMEW ofn;
  ZeroMemory(&ofn, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrTitle = Title.c_str();
  ofn.lpstrDefExt = DefaultExt.c_str();
  ofn.Flags = Options;
  if (!GetSaveFileNameW(&ofn)) return false;
  FileName = file.data();
  return true;
}

void TSaveDialog::SetTyper(std::function<bool(TSaveDialog *, std::wstring *)> typer) {
  Typer() = std::move(typer);
}

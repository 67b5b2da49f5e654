#include "app/win32/MessageBox.h"

#include <utility>

#include "app/core/Messages.h"
#include "app/win32/WideText.h"

namespace {

std::function<void(const std::string &)> &Answerer() {
  static std::function<void(const std::string &)> answerer;
  return answerer;
}

}  // namespace

void TMessageBox::Show(HWND owner, const std::string &text) {
  if (Answerer()) {
    Answerer()(text);
    return;
  }
  MessageBoxW(owner, Utf8ToWide(text).c_str(), Utf8ToWide(ApplicationTitle).c_str(), MB_OK);
}

void TMessageBox::SetAnswerer(std::function<void(const std::string &)> answerer) {
  Answerer() = std::move(answerer);
}

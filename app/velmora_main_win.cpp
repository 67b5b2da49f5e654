// The program entry on Windows: the window with no arguments, the command
// line with any.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <clocale>
#include <cstdio>
#include <iostream>

#include "app/core/CommandLine.h"
#include "app/win32/MainWin32.h"

namespace {

// A window program has no console of its own: write to the console it was
// started from, unless the output was redirected.
void AttachParentConsole() {
  bool outRedirected = GetStdHandle(STD_OUTPUT_HANDLE) != nullptr &&
                       GetStdHandle(STD_OUTPUT_HANDLE) != INVALID_HANDLE_VALUE;
  bool errRedirected = GetStdHandle(STD_ERROR_HANDLE) != nullptr &&
                       GetStdHandle(STD_ERROR_HANDLE) != INVALID_HANDLE_VALUE;
  if (outRedirected && errRedirected) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!outRedirected && std::freopen("CONOUT$", "w", stdout)) std::cout.clear();
  if (!errRedirected && std::freopen("CONOUT$", "w", stderr)) std::cerr.clear();
}

}  // namespace

int main(int argc, char **argv) {
  std::setlocale(LC_ALL, "");
  if (argc > 1) {
    AttachParentConsole();
    _setmode(_fileno(stdin), _O_BINARY);
    return CloseStandardOutput(RunCommandLine(argc, argv, std::cout, std::cerr));
  }
  return RunWin32Window();
}

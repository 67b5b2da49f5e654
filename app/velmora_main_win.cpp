// The program entry on Windows. velmora-inspector.exe (GUI subsystem) opens
// the window with no arguments and runs the command line with any.
// velmora-inspector.com (VELMORA_CONSOLE_COMPANION, console subsystem) runs
// the same command line; a shell waits for it and takes its exit status,
// and PATHEXT puts .COM before .EXE, so "velmora-inspector ..." typed at a
// prompt runs it. With no arguments it starts the .exe beside it.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/CommandLine.h"
#include "app/cli/Terminal.h"
#include "hardware/HardwareSealKey.h"
#ifndef VELMORA_CONSOLE_COMPANION
#include "app/win32/MainWin32.h"
#endif

namespace {

#ifdef VELMORA_CONSOLE_COMPANION
// The system's text for an error code, without its line end.
std::string SystemReason(DWORD error) {
  char text[512] = "";
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, sizeof text, nullptr);
  while (length > 0 &&
         (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
    text[--length] = '\0';
  return length > 0 ? std::string(text) : "error " + std::to_string(error);
}

// A path in the ANSI code page, for a message.
std::string AnsiText(const std::wstring &wide) {
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string text(n > 0 ? n : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &text[0], n, nullptr,
                        nullptr);
  return text;
}

// Starts the window program beside this one and returns without waiting,
// as starting it from Explorer would. 0 when it started; otherwise 1 with
// the path and the system's reason on standard error.
int StartWindowProgram() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD got = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (got == 0) {
      std::fprintf(stderr, "velmora-inspector: GetModuleFileNameW: %s\n",
                   SystemReason(GetLastError()).c_str());
      return 1;
    }
    if (got < path.size()) {
      path.resize(got);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::wstring::size_type dot = path.find_last_of(L".\\/");
  if (dot != std::wstring::npos && path[dot] == L'.') path.resize(dot);
  path += L".exe";
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  std::wstring commandLine = L"\"" + path + L"\"";
  if (!CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    DWORD error = GetLastError();
    std::fprintf(stderr, "velmora-inspector: %s cannot be started: %s\n", AnsiText(path).c_str(),
                 SystemReason(error).c_str());
    return 1;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
#else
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
#endif

// The arguments as the system holds them, in UTF-16, converted to UTF-8.
// The ANSI argv would have been made with the code page's best fit, which
// puts a look-alike in place of a character the code page lacks ("Ｐ"
// becomes "P", a full-width quote a quote that ends the argument).
std::vector<std::string> Utf8Arguments() {
  std::vector<std::string> args;
  int count = 0;
  wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 0; i < count; i++) {
    int length = static_cast<int>(std::wcslen(wide[i]));
    int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], length, nullptr, 0, nullptr, nullptr);
    std::string arg(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], length, &arg[0], n, nullptr, nullptr);
    args.push_back(arg);
  }
  LocalFree(wide);
  return args;
}

}  // namespace

int main(int, char **) {
  std::setlocale(LC_ALL, "");
  std::vector<std::string> args = Utf8Arguments();
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
#ifdef VELMORA_CONSOLE_COMPANION
  // (the window program it starts takes the key from the environment it
  // inherits)
  if (argc <= 1) return StartWindowProgram();
#endif
  // The key is this process's own from here on, the window's as the
  // command line's.
  TakeHardwareSealKeyFromEnvironment();
#ifndef VELMORA_CONSOLE_COMPANION
  if (argc <= 1) return RunWin32Window();
  AttachParentConsole();
#endif
  _setmode(_fileno(stdin), _O_BINARY);
  CTerminal terminal = CTerminal::Standard();
  return terminal.Close(RunCommandLine(argc, argv.data(), terminal));
}

// The program entry on Linux: the window with no arguments, the command line
// with any. The window is a module loaded only when wanted.
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "app/cli/CommandLine.h"
#include "app/cli/Terminal.h"
#include "app/core/Messages.h"
#include "platform/TextCodec.h"
#include "app/gui/WindowModule.h"
#include "hardware/HardwareSealKey.h"
#include "platform/Platform.h"

namespace {

#if !defined(VELMORA_STATIC)
// The folder of this executable, from the kernel: never from the
// environment or the working directory.
std::string ExecutableFolder() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  std::string folder(path, length);
  return folder.substr(0, folder.rfind('/'));
}

// Whether the window toolkit has somewhere to show the window. A platform
// named in QT_QPA_PLATFORM is the toolkit's to judge.
bool HasDisplay() {
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char *value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}
#endif

// What the program takes of the locale: the terminal's encoding and the
// language of the system's reasons (strerror). Every category would cost
// each run a dozen files more; the window's toolkit sets the rest itself.
void TakeLocale() {
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
}

int RunWindow(int argc, char **argv, CTerminal &terminal) {
#if defined(VELMORA_STATIC)
  // The program for any Linux loads no module: its window is in the
  // packages of the systems that have one.
  (void)argc;
  (void)argv;
  terminal.Err(MsgWindowNotInThisProgram);
  return ExitNoDisplay;
#else
  // Without a display there is no window to show, whatever else is missing.
  if (!HasDisplay()) {
    terminal.Err(MsgNoDisplay);
    return ExitNoDisplay;
  }
  std::string folder = ExecutableFolder();
  // Beside the program in a build tree; in the library folder once installed.
  const std::string candidates[] = {folder + "/" VELMORA_WINDOW_MODULE,
                                    folder + "/" VELMORA_MODULE_RELDIR "/" VELMORA_WINDOW_MODULE};
  std::string errors;
  bool found = false;
  for (const std::string &candidate : candidates) {
    if (access(candidate.c_str(), R_OK) != 0) continue;
    found = true;
    void *module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      errors += std::string("\n  ") + dlerror();
      continue;
    }
    auto entry =
        reinterpret_cast<int (*)(int, char **, const char *)>(dlsym(module, VELMORA_WINDOW_ENTRY));
    if (entry != nullptr) return entry(argc, argv, TakenHardwareSealKey());
    errors += "\n  " + candidate + ": no entry " VELMORA_WINDOW_ENTRY;
  }
  // No module at all: the window's package is not installed, which a
  // server's command-line install leaves out on purpose.
  if (!found) {
    terminal.Err(MsgWindowNotInstalled);
    return ExitNoDisplay;
  }
  terminal.Err(MsgWindowModuleMissing(VELMORA_WINDOW_MODULE, errors));
  return 1;
#endif
}

}  // namespace

int main(int argc, char **argv) {
  // The seal key is in this process from here on (built in, or from the
  // environment): no core dump may hold it.
  ProtectProcessMemory();
#ifdef M_MMAP_THRESHOLD
  // Large blocks (a file read whole, its texts) come from mmap and go back
  // to the system when freed. glibc would otherwise raise the threshold
  // after the first such free, and each later large text would stay in the
  // heap beside the ones before it.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
  TakeLocale();
  // The key leaves the environment before anything else runs, the window
  // toolkit included; the window module is handed it in memory.
  TakeHardwareSealKeyFromEnvironment();
  CTerminal terminal = CTerminal::Standard();
  // A batch run never loads the window toolkit, so it needs no display.
  if (argc > 1) return terminal.Close(RunCommandLine(argc, argv, terminal));
  return RunWindow(argc, argv, terminal);
}

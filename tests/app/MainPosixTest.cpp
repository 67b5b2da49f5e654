// The POSIX entry's window: the module it loads, what it says when the
// module or a display is missing, run as the installed program is run.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/Inspector.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#ifdef VELMORA_WINDOW_MODULE_PATH
TEST(CommandLine, WindowModule) {
  // The module the program loads for its window exports its entry.
  void *module = dlopen(VELMORA_WINDOW_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, module) << dlerror();
  EXPECT_NE(nullptr, dlsym(module, "VelmoraRunWindow"));
  EXPECT_EQ(nullptr, dlsym(module, "RunInspection"));  // nothing else leaks out
  // Left loaded: what its libraries set up at load stays reachable.

  // A program without its module says so instead of crashing.
  TempDir dir;
  std::string copy = dir.Path("velmora-inspector");
  WriteFile(copy, ReadFile(VELMORA_INSPECTOR));
  chmod(copy.c_str(), 0755);
  std::vector<std::string> display = Env();
  display.push_back("QT_QPA_PLATFORM=offscreen");
  ProcessResult r = RunProcess({copy}, display);
  EXPECT_EQ(69, r.Status);
  EXPECT_NE(std::string::npos, r.Err.find("Прозорецът на инспектора не е инсталиран")) << r.Err;
  EXPECT_NE(std::string::npos, r.Err.find("apt install velmora-inspector-gui")) << r.Err;
  // One that is there but does not load is a fault of its own.
  WriteFile(dir.Path("velmora-window.so"), "not a shared object");
  ProcessResult broken = RunProcess({copy}, display);
  EXPECT_EQ(1, broken.Status);
  EXPECT_NE(std::string::npos, broken.Err.find("velmora-window.so")) << broken.Err;
  std::remove(dir.Path("velmora-window.so").c_str());
  // Without a display that is the answer, module or not.
  ProcessResult noDisplay = RunProcess({copy}, Env());
  EXPECT_EQ(69, noDisplay.Status) << noDisplay.Err;
  EXPECT_NE(std::string::npos, noDisplay.Err.find("Не е открит дисплей")) << noDisplay.Err;
  // The batch mode of that copy still works.
  EXPECT_EQ(0, RunProcess({copy, "--name", "PC", "--output", dir.Path("x.si")}, Env()).Status);
}
#endif

TEST(CommandLinePrints, NoDisplayForTheWindow) {
  ProcessResult r = Inspector({});
  EXPECT_EQ(69, r.Status);
  EXPECT_NE(std::string::npos, r.Err.find("Не е открит дисплей")) << r.Err;
  EXPECT_NE(std::string::npos, r.Err.find("velmora-inspector --name ИМЕ --output ФАЙЛ.si"))
      << r.Err;
#ifdef VELMORA_WINDOW_MODULE_PATH
  // A display that does not answer is no display either.
  std::vector<std::string> env = Env();
  env.push_back("DISPLAY=:99.9");
  ProcessResult unreachable = Inspector({}, env);
  EXPECT_EQ(69, unreachable.Status) << unreachable.Err;
  EXPECT_NE(std::string::npos, unreachable.Err.find("Не е открит дисплей")) << unreachable.Err;
#endif
}

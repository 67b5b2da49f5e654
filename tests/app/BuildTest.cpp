// The shipped programs as built: hardened as Debian hardens its programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Inspector.h"
#include "tests/support/Process.h"

TEST(Build, ShippedProgramIsHardened) {
  std::vector<const char *> binaries = {VELMORA_INSPECTOR};
#ifdef VELMORA_WINDOW_MODULE_PATH
  binaries.push_back(VELMORA_WINDOW_MODULE_PATH);
#endif
  for (const char *binary : binaries) {
    ProcessResult headers = RunProcess({"/usr/bin/readelf", "-W", "-h", "-l", "-d", binary}, Env());
    if (headers.Status != 0) GTEST_SKIP() << "readelf is missing";
    EXPECT_NE(std::string::npos, headers.Out.find("DYN ("))
        << binary << ": not position-independent";
    EXPECT_NE(std::string::npos, headers.Out.find("GNU_RELRO")) << binary;
    EXPECT_NE(std::string::npos, headers.Out.find("BIND_NOW")) << binary << ": lazy binding";
  }
  ProcessResult symbols =
      RunProcess({"/usr/bin/readelf", "-W", "--dyn-syms", VELMORA_INSPECTOR}, Env());
  EXPECT_NE(std::string::npos, symbols.Out.find("__stack_chk_fail"));
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
  EXPECT_NE(std::string::npos, symbols.Out.find("_chk@")) << "no fortified calls";
#endif
}

// The command line run in this process against the fake platform, for the
// tests of its commands: the status and what each stream got.
#ifndef VELMORA_TESTS_SUPPORT_COMMANDLINERUN_H
#define VELMORA_TESTS_SUPPORT_COMMANDLINERUN_H

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/CommandLine.h"
#include "app/cli/Terminal.h"
#include "platform/TextCodec.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestKey.h"

struct Output {
  int Status;
  std::string Out, Err;
};

inline Output Command(std::vector<std::string> args) {
  std::setlocale(LC_ALL, "C.UTF-8");
  args.insert(args.begin(), "velmora-inspector");
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  std::ostringstream out, err;
  CTerminal terminal(out, err);
  int status = RunCommandLine(static_cast<int>(args.size()), argv.data(), terminal);
  return {status, out.str(), err.str()};
}

// Text output is in the terminal's encoding (the console's code page on
// Windows).
inline std::string Local(const std::string &utf8) { return Utf8ToLocale(utf8); }

// A file the fake machine writes under key.
inline std::string WriteFileUnder(FakePlatform *fake, const char *key, const std::string &path) {
  ScopedPlatform scoped(fake);
  ScopedEnv env("HARDWARE_SEAL_KEY", key);
  Output r = Command({"--name", "PC", "--output", path});
  EXPECT_EQ(0, r.Status) << r.Err;
  return ReadFile(path);
}

// A text (UTF-8) as the file holds it.
inline std::string FileText(const std::string &utf8) {
  std::string bytes, refused;
  uint32_t code;
  EXPECT_TRUE(Utf8ToFileText(utf8, &bytes, &refused, &code)) << utf8;
  return bytes;
}

// The file with one hexadecimal digit of the sealed block changed.
inline std::string Damaged(std::string bytes) {
  size_t at = bytes.find("( Hardware=") + 11 + 20;
  bytes[at] = bytes[at] == '0' ? '1' : '0';
  return bytes;
}

#endif

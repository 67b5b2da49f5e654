// The installed program run as a user runs it, for the tests that drive it
// from outside. VELMORA_INSPECTOR names the program.
#ifndef VELMORA_TESTS_SUPPORT_INSPECTOR_H
#define VELMORA_TESTS_SUPPORT_INSPECTOR_H

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "tests/support/TestKey.h"

// A plain environment: no display, a UTF-8 locale when the machine has one.
inline std::vector<std::string> Env(const char *key = kKey, const char *locale = "C.UTF-8") {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", std::string("LC_ALL=") + locale};
  if (key) env.push_back(std::string("HARDWARE_SEAL_KEY=") + key);
  return env;
}

inline ProcessResult Inspector(std::vector<std::string> args,
                               const std::vector<std::string> &env = Env(),
                               const std::string &input = "") {
  args.insert(args.begin(), VELMORA_INSPECTOR);
  return RunProcess(args, env, input);
}

// With setup run in the child before the program starts (a namespace, a
// mount, a limit); kSetupFailed when it could not be made.
inline ProcessResult Inspector(std::vector<std::string> args, const std::function<bool()> &setup) {
  args.insert(args.begin(), VELMORA_INSPECTOR);
  return RunProcess(args, Env(), "", setup);
}

// Runs the program through the shell, for what RunProcess cannot set up: a
// closed standard input, standard output on /dev/full, a memory limit.
inline ProcessResult Shell(const std::string &script, std::vector<std::string> args,
                           const std::vector<std::string> &env = Env()) {
  args.insert(args.begin(), {"/bin/sh", "-c", script, VELMORA_INSPECTOR});
  return RunProcess(args, env);
}

inline bool IsRoot() { return geteuid() == 0; }

#endif

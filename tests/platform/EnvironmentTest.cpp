// TakeEnvironmentVariable: the value comes out whole (or cut to the
// buffer), and neither the environment nor the text it lay in keeps it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Platform.h"
#include "tests/support/ScopedEnv.h"

namespace {

const char Name[] = "VELMORA_TEST_TAKEN";

TEST(TakeEnvironmentVariable, CopiesRemovesAndOverwrites) {
  struct Case {
    const char *value;
    size_t size;
    const char *taken;
  } cases[] = {
      {"TryOnly12345678", 17, "TryOnly12345678"},
      {"TryOnly123456789", 17, "TryOnly123456789"},
      {"TryOnly1234567890", 17, "TryOnly123456789"},  // cut, so a longer key stays too long
#ifndef _WIN32  // (Windows' C runtime removes a variable set to "")
      {"", 17, ""},
#endif
      {"x", 1, ""},
  };
  for (const Case &c : cases) {
    ScopedEnv env(Name, c.value);
    char *text = std::getenv(Name);
    ASSERT_NE(nullptr, text);
    size_t length = std::strlen(text);
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_TRUE(TakeEnvironmentVariable(Name, buffer, c.size)) << c.value;
    EXPECT_STREQ(c.taken, buffer) << c.value;
    EXPECT_EQ(nullptr, std::getenv(Name)) << c.value;
#ifndef _WIN32
    // The variable's own text, which /proc/PID/environ shows for the first
    // environment. (Windows' C runtime frees it on removal.)
    EXPECT_EQ(std::string(length, '\0'), std::string(text, length)) << c.value;
#else
    (void)length;
#endif
  }
}

TEST(TakeEnvironmentVariable, UnsetVariable) {
  ScopedEnv env(Name, nullptr);
  char buffer[8] = "stale";
  EXPECT_FALSE(TakeEnvironmentVariable(Name, buffer, sizeof buffer));
  EXPECT_STREQ("", buffer);
}

}  // namespace

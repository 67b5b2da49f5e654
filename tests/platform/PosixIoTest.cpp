// The small-file reader through a table of calls that answers EINTR,
// EAGAIN or EIO where a test says.
#include "platform/PosixIo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// Each read takes the next errno of Faults (0: the real read).
class FaultyReads : public CPosixCalls {
 public:
  std::deque<int> Faults;
  ssize_t Read(int fd, void *buffer, size_t size) override {
    int fault = Faults.empty() ? 0 : Faults.front();
    if (!Faults.empty()) Faults.pop_front();
    // An entry of 0 lets one read through, so {0, EIO} delivers the text first and fails on the
    // next call.
    if (fault == 0) return CPosixCalls::Read(fd, buffer, size);
    errno = fault;
    return -1;
  }
};

}  // namespace

TEST(PosixIo, SmallFileReadsThroughInterruptions) {
  TempDir dir;
  std::string path = dir.Path("uevent");
  {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(30, write(fd, "MAJOR=254\nMINOR=0\nDEVNAME=vda\n", 30));
    close(fd);
  }
  struct Case {
    const char *what;
    std::deque<int> faults;
    // Reaching the limit counts as success: 9 bytes give "MAJOR=254" and true.
    size_t limit;
    bool ok;
    const char *text;
  } cases[] = {
      {"no fault", {}, 4096, true, "MAJOR=254\nMINOR=0\nDEVNAME=vda\n"},
      {"EINTR, twice", {EINTR, EINTR}, 4096, true, "MAJOR=254\nMINOR=0\nDEVNAME=vda\n"},
      {"up to the limit", {EINTR}, 9, true, "MAJOR=254"},
      {"EAGAIN", {EAGAIN}, 4096, false, ""},
      {"EIO after the text", {0, EIO}, 4096, false, "MAJOR=254\nMINOR=0\nDEVNAME=vda\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FaultyReads calls;
    calls.Faults = c.faults;
    // Old content must not survive, even on failure: EAGAIN on the first read leaves an empty
    // text, while EIO after a good read leaves what had arrived.
    std::string text = "left over";
    EXPECT_EQ(c.ok, ReadSmallFile(path.c_str(), c.limit, &text, calls));
    EXPECT_EQ(c.text, text);
    // An empty queue proves that the reader called again after each EINTR, and that it read on
    // after the whole text, where the EIO waits.
    EXPECT_TRUE(calls.Faults.empty());
  }
  std::string text;
  // A file that cannot be opened fails with the default calls and leaves no text.
  EXPECT_FALSE(ReadSmallFile(dir.Path("missing").c_str(), 4096, &text));
  EXPECT_EQ("", text);
}

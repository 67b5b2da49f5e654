// The command line when memory runs out, in this process: from any one
// allocation on, every allocation fails, as when memory has run out for
// good. Each command then ends with status 1 and the out-of-memory message,
// or succeeds; it never aborts, and a batch run keeps the old file or
// leaves a whole new one, with nothing else in the folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <streambuf>
#include <string>
#include <vector>

#include "app/cli/CommandLine.h"
#include "app/cli/Terminal.h"
#include "app/core/Messages.h"
#include "platform/TextCodec.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/RefusingHeap.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

// Allocations left before every one fails; negative: none fails.
long g_Left = -1;

}  // namespace

// The replacements are a matched pair, which GCC cannot see once the
// allocation is inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void *operator new(std::size_t size) {
  if (g_Left == 0) throw std::bad_alloc();
  if (g_Left > 0) g_Left--;
  void *block = std::malloc(size > 0 ? size : 1);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void operator delete(void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }

namespace {

// Output into a fixed array: writing to it needs no memory.
class FixedBuffer : public std::streambuf {
 public:
  FixedBuffer() { Reset(); }
  void Reset() { setp(m_Text, m_Text + sizeof m_Text); }
  std::string Text() const { return std::string(pbase(), pptr()); }

 private:
  char m_Text[1 << 16];
};

// The message as it reaches the terminal (printed in its encoding), or as
// the last resort writes it (UTF-8) where even that needs memory it lacks.
bool SaysOutOfMemory(const std::string &err) {
  return err.find(MsgOutOfMemory) != std::string::npos ||
         err.find(Utf8ToLocale(MsgOutOfMemory)) != std::string::npos;
}

struct Outcome {
  int Status;
  std::string Err;
  bool Refused;  // some allocation failed
};

// Runs the command line with allocations failing after the first left.
Outcome RunWithMemory(std::vector<std::string> args, long left) {
  args.insert(args.begin(), "velmora-inspector");
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  static FixedBuffer outBuffer, errBuffer;
  outBuffer.Reset();
  errBuffer.Reset();
  std::ostream out(&outBuffer), err(&errBuffer);
  g_Left = left;
  CTerminal terminal(out, err);
  int status = RunCommandLine(static_cast<int>(args.size()), argv.data(), terminal);
  bool refused = g_Left == 0;
  g_Left = -1;
  return {status, errBuffer.Text(), refused};
}

// Every refusal point of a command, from the first allocation to past the
// last; check sees each run that met a refusal.
template <class Check>
void EveryRefusal(const std::vector<std::string> &args, Check check) {
  long points = 0;
  for (long left = 0;; left++) {
    Outcome r = RunWithMemory(args, left);
    if (!r.Refused) {
      EXPECT_EQ(0, r.Status) << r.Err;
      break;
    }
    points++;
    ASSERT_TRUE(r.Status == 0 || r.Status == 1) << "refused after " << left << ": " << r.Status;
    if (r.Status == 1) {
      ASSERT_TRUE(SaysOutOfMemory(r.Err)) << "refused after " << left << ": " << r.Err;
    }
    check(left);
    ASSERT_LT(left, 1000000) << "no end to the allocations";
  }
  EXPECT_GT(points, 10);
}

class CommandLineOutOfMemory : public ::testing::Test {
 protected:
  FakePlatform Fake;
  ScopedPlatform Scoped{&Fake};
  ScopedEnv Key{"HARDWARE_SEAL_KEY", "TestKey12345678"};
  TempDir Dir;
};

TEST_F(CommandLineOutOfMemory, BatchRunKeepsTheOldFileOrWritesAWholeOne) {
  std::string path = Dir.Path("pc.si");
  ASSERT_EQ(0,
            RunWithMemory({"--name", "PC", "--description", "ред 1\nред 2", "--output", path}, -1)
                .Status);
  const std::string written = ReadFile(path);
  const std::string old = "old file";
  WriteFile(path, old);
  EveryRefusal({"--name", "PC", "--description", "ред 1\nред 2", "--output", path}, [&](long left) {
    std::string now = ReadFile(path);
    ASSERT_TRUE(now == old || now == written) << "refused after " << left;
    ASSERT_EQ(1u, Dir.Count()) << "refused after " << left << ": a file left behind";
    WriteFile(path, old);
  });
}

TEST_F(CommandLineOutOfMemory, ShowAndCheckEndWithTheMessage) {
  std::string path = Dir.Path("pc.si");
  ASSERT_EQ(0,
            RunWithMemory({"--name", "PC", "--description", "ред", "--output", path}, -1).Status);
  for (const char *command : {"--show", "--check"}) {
    SCOPED_TRACE(command);
    EveryRefusal({command, path}, [](long) {});
    EveryRefusal({command, path, "--json"}, [](long) {});
  }
  EveryRefusal({"--probe", "--json"}, [](long) {});
}

// The memory stream's own heap refusing: the sealed block and the file's
// text cannot be built.
TEST_F(CommandLineOutOfMemory, StreamHeapRefusingIsTheMessage) {
  std::string path = Dir.Path("pc.si");
  RefusingHeap refusing(RefusingHeap::Everything);
  Outcome r = RunWithMemory({"--name", "PC", "--output", path}, -1);
  EXPECT_EQ(1, r.Status);
  EXPECT_TRUE(SaysOutOfMemory(r.Err)) << r.Err;
  EXPECT_EQ(0u, Dir.Count());
}

}  // namespace

// What the POSIX platform makes of its calls' interruptions and failures:
// the reads, the descriptor writes and the replace of a file, through a
// table of calls that answers EINTR, EAGAIN, a short write or EIO where a
// test says.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "platform/Platform.h"
#include "platform/PosixIo.h"
#include "tests/support/TempDir.h"

namespace {

// Each call takes the next answer of its queue: an errno to fail with, 0
// for the real call, kNothing for a call that takes nothing (a write of 0
// bytes, the end of a read); an empty queue makes real calls. Writes pass
// at most WriteCap bytes to the real call.
class ScriptedCalls : public CPosixCalls {
 public:
  static const int kNothing = -1;
  std::deque<int> Reads, Writes, Fsyncs, Renames;
  size_t WriteCap = static_cast<size_t>(-1);
  int ReadCalls = 0, WriteCalls = 0;

  ssize_t Read(int fd, void *buffer, size_t size) override {
    ReadCalls++;
    int answer = Next(&Reads);
    if (answer == kNothing) return 0;
    if (answer != 0) return Fail(answer);
    return CPosixCalls::Read(fd, buffer, size);
  }
  ssize_t Write(int fd, const void *data, size_t size) override {
    WriteCalls++;
    int answer = Next(&Writes);
    if (answer == kNothing) return 0;
    if (answer != 0) return Fail(answer);
    return CPosixCalls::Write(fd, data, std::min(size, WriteCap));
  }
  int Fsync(int fd) override {
    int answer = Next(&Fsyncs);
    return answer != 0 ? static_cast<int>(Fail(answer)) : CPosixCalls::Fsync(fd);
  }
  int Renameat(int fromFolder, const char *from, int toFolder, const char *to) override {
    int answer = Next(&Renames);
    return answer != 0 ? static_cast<int>(Fail(answer))
                       : CPosixCalls::Renameat(fromFolder, from, toFolder, to);
  }

 private:
  static int Next(std::deque<int> *queue) {
    if (queue->empty()) return 0;
    int answer = queue->front();
    queue->pop_front();
    return answer;
  }
  static ssize_t Fail(int code) {
    errno = code;
    return -1;
  }
};

std::string Contents(const std::string &path) {
  std::string text;
  EXPECT_TRUE(ReadSmallFile(path.c_str(), 1 << 20, &text)) << path;
  return text;
}

void Write(const std::string &path, const std::string &text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(static_cast<ssize_t>(text.size()), write(fd, text.data(), text.size()));
  close(fd);
}

}  // namespace

// ReadFile's loop: interruptions are read through; EAGAIN and EIO fail
// under the file's name with their own reason, after a single call.
TEST(PosixPlatform, ReadFileThroughInterruptionsAndFailures) {
  TempDir dir;
  std::string path = dir.Path("in.si");
  std::string text(100000, 'x');  // two reads of the platform's buffer
  Write(path, text);
  struct Case {
    const char *what;
    std::deque<int> reads;
    int code;  // 0: the whole file read
  } cases[] = {
      {"no fault", {}, 0},
      {"EINTR before each read", {EINTR, 0, EINTR, EINTR, 0}, 0},
      {"EAGAIN", {EAGAIN}, EAGAIN},
      {"EIO after a first read", {0, EIO}, EIO},
      {"an end before the file's", {0, ScriptedCalls::kNothing}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedCalls calls;
    calls.Reads = c.reads;
    std::unique_ptr<CPlatform> platform = NewPosixPlatform(&calls);
    std::string bytes;
    CStatus status = platform->ReadFile(path.c_str(), 1u << 20, &bytes);
    EXPECT_EQ(c.code == 0, status.IsOk());
    if (c.code != 0) {
      EXPECT_EQ(c.code, status.Code());
      EXPECT_EQ(path, status.Path());
    } else if (c.reads.size() == 2 && c.reads.back() == ScriptedCalls::kNothing) {
      EXPECT_EQ(65536u, bytes.size());  // what came before the end
    } else {
      EXPECT_EQ(text, bytes);
    }
    EXPECT_TRUE(calls.Reads.empty()) << "answers left over";
  }
}

// WriteStream's loop, to a pipe: interruptions and short writes go on with
// the rest, in order; EAGAIN, EIO and a write that takes nothing fail under
// the target, the last as ENOSPC.
TEST(PosixPlatform, WriteStreamThroughInterruptionsAndShortWrites) {
  struct Case {
    const char *what;
    std::deque<int> writes;
    size_t cap;
    int code;
  } cases[] = {
      {"no fault", {}, static_cast<size_t>(-1), 0},
      {"EINTR, then three bytes at a time", {EINTR, 0, EINTR, EINTR}, 3, 0},
      {"one byte at a time", {}, 1, 0},
      {"EAGAIN", {0, EAGAIN}, 5, EAGAIN},
      {"EIO", {EIO}, static_cast<size_t>(-1), EIO},
      {"a write that takes nothing", {0, ScriptedCalls::kNothing}, 4, ENOSPC},
  };
  const std::string text = "(MachineName=PC;\r\n(Hardware=00FF;\r\n";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int pipes[2];
    ASSERT_EQ(0, pipe(pipes));
    ScriptedCalls calls;
    calls.Writes = c.writes;
    calls.WriteCap = c.cap;
    std::unique_ptr<CPlatform> platform = NewPosixPlatform(&calls);
    CStatus status = platform->WriteStream(pipes[1], "/dev/stdout", text.data(),
                                           static_cast<uint32_t>(text.size()));
    close(pipes[1]);
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = read(pipes[0], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    close(pipes[0]);
    EXPECT_EQ(c.code == 0, status.IsOk());
    if (c.code == 0) {
      EXPECT_EQ(text, got);
    } else {
      EXPECT_EQ(c.code, status.Code());
      EXPECT_EQ("/dev/stdout", status.Path());
      EXPECT_EQ(text.substr(0, got.size()), got);  // what went out, in order
    }
  }
}

// The replace: a file written through interruptions and short writes is
// whole once committed; a failed fsync or rename says so under the target,
// which keeps its former content, and leaves no new file behind.
TEST(PosixPlatform, ReplaceThroughInterruptionsAndFailures) {
  struct Case {
    const char *what;
    std::deque<int> writes, fsyncs, renames;
    size_t cap;
    const char *failsAt;  // "write", "sync", "commit" or "" (none)
    int code;
  } cases[] = {
      {"no fault", {}, {}, {}, static_cast<size_t>(-1), "", 0},
      {"EINTR and short writes", {EINTR, 0, EINTR}, {}, {}, 2, "", 0},
      {"EIO while writing", {0, EIO}, {}, {}, 4, "write", EIO},
      {"no room", {ScriptedCalls::kNothing}, {}, {}, static_cast<size_t>(-1), "write", ENOSPC},
      {"EIO at fsync", {}, {EIO}, {}, static_cast<size_t>(-1), "sync", EIO},
      {"EIO at the rename", {}, {}, {EIO}, static_cast<size_t>(-1), "commit", EIO},
  };
  const std::string text = "(MachineName=PC;\r\n(MachineDescr=;\r\n";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string target = dir.Path("pc.si");
    Write(target, "previous");
    ScriptedCalls calls;
    calls.Writes = c.writes;
    calls.Fsyncs = c.fsyncs;
    calls.Renames = c.renames;
    calls.WriteCap = c.cap;
    std::unique_ptr<CPlatform> platform = NewPosixPlatform(&calls);
    std::string temp;
    CWritableFile *file = nullptr;
    ASSERT_TRUE(platform->NewTempFileFor(target.c_str(), &temp, &file).IsOk());
    std::unique_ptr<CWritableFile> owner(file);
    uint32_t written = 0;
    CStatus status = file->Write(text.data(), static_cast<uint32_t>(text.size()), &written);
    std::string at = "write";
    if (status.IsOk()) {
      EXPECT_EQ(text.size(), written);
      at = "sync";
      status = file->Sync();
    }
    if (status.IsOk()) {
      at = "commit";
      status = file->Close();
      if (status.IsOk()) status = file->Commit();
    }
    owner.reset();
    if (*c.failsAt == '\0') {
      EXPECT_TRUE(status.IsOk());
      EXPECT_EQ(text, Contents(target));
    } else {
      EXPECT_FALSE(status.IsOk());
      EXPECT_EQ(c.failsAt, at);
      EXPECT_EQ(c.code, status.Code());
      EXPECT_EQ(target, status.Path());
      EXPECT_EQ("previous", Contents(target));
    }
    EXPECT_EQ(1u, dir.Count()) << "a new file was left behind";
  }
}

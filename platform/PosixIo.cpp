/*
 * Forwards four system calls through virtual methods and builds retrying loops on them. Reads go
 * from ReadSmallFile through ReadUpTo to ReadRetrying, while WriteAll loops by itself;
 * ReadSmallFile opens and closes its file directly, outside the table.
 */
#include "platform/PosixIo.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>

CPosixCalls &CPosixCalls::Real() {
  static CPosixCalls calls;
  return calls;
}

ssize_t CPosixCalls::Read(int fd, void *buffer, size_t size) { return ::read(fd, buffer, size); }

ssize_t CPosixCalls::Write(int fd, const void *data, size_t size) {
  return ::write(fd, data, size);
}

int CPosixCalls::Fsync(int fd) { return ::fsync(fd); }

int CPosixCalls::Renameat(int fromFolder, const char *from, int toFolder, const char *to) {
  return ::renameat(fromFolder, from, toFolder, to);
}

ssize_t ReadRetrying(CPosixCalls &calls, int fd, void *buffer, size_t size) {
  ssize_t n;
  do {
    n = calls.Read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

CStatus WriteAll(CPosixCalls &calls, int fd, const std::string &target, const void *data,
                 uint32_t length, uint32_t *done) {
  const char *p = static_cast<const char *>(data);
  *done = 0;
  while (*done < length) {
    ssize_t n = calls.Write(fd, p + *done, length - *done);
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno, so a code is supplied here; retrying instead could loop
    // forever.
    if (n <= 0) return CStatus::FileError(target, n < 0 ? errno : ENOSPC);
    *done += static_cast<uint32_t>(n);
  }
  return CStatus::OK();
}

bool ReadUpTo(CPosixCalls &calls, int fd, size_t limit, std::string *text) {
  char buffer[4096];
  // Bytes already in text count towards limit, so the subtraction below cannot wrap. From empty
  // with limit 5000, full reads take 4096 bytes, then 904.
  while (text->size() < limit) {
    ssize_t n = ReadRetrying(calls, fd, buffer, std::min(sizeof buffer, limit - text->size()));
    if (n < 0) return false;
    if (n == 0) break;
    text->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

bool ReadSmallFile(const char *path, size_t limit, std::string *text, CPosixCalls &calls) {
  // Cleared before the open, so a failed open leaves text empty and ReadUpTo counts from zero.
  text->clear();
  int fd = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool ok = ReadUpTo(calls, fd, limit, text);
  ::close(fd);
  return ok;
}

#include "platform/PosixIo.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

ssize_t ReadRetrying(int fd, void *buffer, size_t size) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

bool ReadSmallFile(const char *path, size_t limit, std::string *text) {
  text->clear();
  int fd = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char buffer[4096];
  bool ok = true;
  while (text->size() < limit) {
    ssize_t n = ReadRetrying(fd, buffer, std::min(sizeof buffer, limit - text->size()));
    if (n < 0) ok = false;
    if (n <= 0) break;
    text->append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok;
}

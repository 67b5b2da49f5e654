// The POSIX calls whose interruptions and failures the platform handles
// (read, write, fsync, renameat), behind one table, and the reads and
// writes made of them: a call that a signal interrupts (EINTR) is made
// again, a short write goes on with the rest. The table lets a test make
// EINTR, EAGAIN, a short write or EIO happen where it likes;
// CPosixCalls::Real() is the system's, which everything else uses.
#ifndef VELMORA_PLATFORM_POSIXIO_H
#define VELMORA_PLATFORM_POSIXIO_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/Status.h"

class CPlatform;

class CPosixCalls {
 public:
  virtual ~CPosixCalls() {}
  // The system's calls.
  static CPosixCalls &Real();

  virtual ssize_t Read(int fd, void *buffer, size_t size);
  virtual ssize_t Write(int fd, const void *data, size_t size);
  virtual int Fsync(int fd);
  virtual int Renameat(int fromFolder, const char *from, int toFolder, const char *to);
};

// Read, made again while a signal interrupts it (EINTR); any other failure,
// EAGAIN among them, is returned as read returns it.
ssize_t ReadRetrying(CPosixCalls &calls, int fd, void *buffer, size_t size);

// Writes all length bytes, made again after EINTR and after a short write;
// done tells how many were written. Any other failure is reported under
// target with its errno; a write that takes nothing, as ENOSPC.
CStatus WriteAll(CPosixCalls &calls, int fd, const std::string &target, const void *data,
                 uint32_t length, uint32_t *done);

// Appends to text what fd reads until its end, or until text holds limit
// bytes; false where a read fails (text keeps what came before).
bool ReadUpTo(CPosixCalls &calls, int fd, size_t limit, std::string *text);

// At most limit bytes of the file at path, which is opened without
// blocking, so that a FIFO put in its place answers at once. False where it
// cannot be opened or a read fails; text holds what was read before.
bool ReadSmallFile(const char *path, size_t limit, std::string *text,
                   CPosixCalls &calls = CPosixCalls::Real());

// A real POSIX platform whose calls of the table go through calls, which
// outlives it: for tests of what the platform makes of their failures.
std::unique_ptr<CPlatform> NewPosixPlatform(CPosixCalls *calls);

#endif

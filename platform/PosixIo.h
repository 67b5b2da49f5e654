// The reads the POSIX platform makes of small kernel files (/proc, /sys,
// /run), in one place: a read that a signal interrupts is made again.
#ifndef VELMORA_PLATFORM_POSIXIO_H
#define VELMORA_PLATFORM_POSIXIO_H

#include <sys/types.h>

#include <cstddef>
#include <string>

// read(2), made again while a signal interrupts it (EINTR); any other
// failure, EAGAIN among them, is returned as read returns it.
ssize_t ReadRetrying(int fd, void *buffer, size_t size);

// At most limit bytes of the file at path, which is opened without
// blocking, so that a FIFO put in its place answers at once. False where it
// cannot be opened or a read fails; text holds what was read before.
bool ReadSmallFile(const char *path, size_t limit, std::string *text);

#endif

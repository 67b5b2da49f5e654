// The floor of a batch inspection: what a durable replace of a 300-byte file
// needs and no more. It reads CPUID, asks statfs about /, writes the file
// under a temporary name beside the target, flushes it to the disk, renames
// it over the target and flushes the folder.
#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

int main(int argc, char **argv) {
  if (argc < 2) return 64;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
#if defined(__i386__) || defined(__x86_64__)
  __get_cpuid(1, &eax, &ebx, &ecx, &edx);
#endif
  struct statfs fs;
  if (statfs("/", &fs) != 0) return 1;
  char text[300];
  std::memset(text, 'x', sizeof text);
  std::snprintf(text, sizeof text, "%X %X", eax, static_cast<unsigned>(fs.f_type));

  std::string target = argv[1];
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string temporary = folder + "/.minimal-XXXXXX";
  int file = mkstemp(&temporary[0]);
  if (file < 0) return 2;
  bool ok = write(file, text, sizeof text) == static_cast<ssize_t>(sizeof text) && fsync(file) == 0;
  ok = close(file) == 0 && ok;
  ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return 2;
  }
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  ok = dir >= 0 && fsync(dir) == 0;
  if (dir >= 0) close(dir);
  return ok ? 0 : 2;
}

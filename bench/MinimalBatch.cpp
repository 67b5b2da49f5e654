// The peer of a batch inspection: reads CPUID, asks statfs about / and
// writes a file of 300 bytes, as little as such a program can do.
#include <sys/statfs.h>

#include <cstdio>
#include <cstring>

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
  FILE *file = std::fopen(argv[1], "wb");
  if (file == nullptr) return 2;
  bool ok = std::fwrite(text, 1, sizeof text, file) == sizeof text;
  return std::fclose(file) == 0 && ok ? 0 : 2;
}

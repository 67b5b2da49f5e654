// The real platform on Linux and other POSIX systems.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "platform/CpuSignature.h"
#include "platform/Platform.h"
#include "platform/VolumeSerial.h"

namespace {

class CPosixFile : public CWritableFile {
 public:
  explicit CPosixFile(int fd) : m_Fd(fd) {}
  ~CPosixFile() override { Close(); }

  bool Write(const void *data, uint32_t length, uint32_t *written) override {
    const char *p = static_cast<const char *>(data);
    uint32_t done = 0;
    while (done < length) {
      ssize_t n = ::write(m_Fd, p + done, length - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<uint32_t>(n);
    }
    *written = done;
    return done == length;
  }

  bool Sync() override { return ::fsync(m_Fd) == 0; }

  bool Close() override {
    if (m_Fd < 0) return true;
    int fd = m_Fd;
    m_Fd = -1;
    return ::close(fd) == 0;
  }

 private:
  int m_Fd;
};

std::string FolderOf(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

#if !defined(__i386__) && !defined(__x86_64__)
// Reads "key : value" lines of /proc/cpuinfo on processors without CPUID.
unsigned long CpuInfoValue(const char *key) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
      name.pop_back();
    if (name == key) return std::strtoul(line.c_str() + colon + 1, nullptr, 0);
  }
  return 0;
}
#endif

class CPosixPlatform : public CPlatform {
 public:
  // The operating system lives on the root filesystem.
  uint32_t GetWindowsDirectoryA(char *buffer, uint32_t size) override {
    if (size < 2) return 0;
    buffer[0] = '/';
    buffer[1] = '\0';
    return 1;
  }

  bool GetVolumeInformationA(const char *root, uint32_t *serial) override {
    return ReadVolumeSerial(root, serial);
  }

  // Always the NT platform, with the kernel's release as the version.
  bool GetVersionExA(OSVersionInfo *info) override {
    uint32_t size = info->dwOSVersionInfoSize;
    if (size < sizeof(OSVersionInfo)) return false;
    std::memset(info, 0, sizeof *info);
    info->dwOSVersionInfoSize = size;
    info->dwPlatformId = PlatformWin32NT;
    struct utsname name;
    if (uname(&name) == 0) {
      unsigned major = 0, minor = 0;
      std::sscanf(name.release, "%u.%u", &major, &minor);
      info->dwMajorVersion = major;
      info->dwMinorVersion = minor;
    }
    return true;
  }

  void GetSystemInfo(SystemInfo *info) override {
    std::memset(info, 0, sizeof *info);
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
      DecodeX86Signature(eax, info);
      return;
    }
    // Without leaf 1 this is a processor older than the 486's later steppings.
    info->dwProcessorType = 386;
    info->wProcessorLevel = 3;
#else
    // Elsewhere the kernel's figures: architecture as the level, variant and
    // revision as the revision.
    info->dwProcessorType = 0;
    info->wProcessorLevel =
        static_cast<uint16_t>(CpuInfoValue("CPU architecture"));
    info->wProcessorRevision =
        static_cast<uint16_t>((CpuInfoValue("CPU variant") << 8) |
                              (CpuInfoValue("CPU revision") & 0xFF));
#endif
  }

  CWritableFile *NewTempFileFor(const char *target,
                                std::string *tempName) override {
    std::string path(target);
    size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string name = FolderOf(path) + "/." + base + ".XXXXXX";
    int fd = ::mkstemp(&name[0]);
    if (fd < 0) return nullptr;
    // mkstemp makes the file private; give it the mode a plain create would,
    // or the mode of the file it will replace.
    struct stat st;
    mode_t mode;
    if (::stat(target, &st) == 0 && S_ISREG(st.st_mode)) {
      mode = st.st_mode & 07777;
    } else {
      mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    *tempName = name;
    return new CPosixFile(fd);
  }

  bool RenameFile(const char *from, const char *to) override {
    if (::rename(from, to) != 0) return false;
    // Make the new directory entry durable too.
    int dir = ::open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }

  bool RemoveFile(const char *name) override { return ::unlink(name) == 0; }
};

}  // namespace

CPlatform *CPlatform::Default() {
  static CPosixPlatform platform;
  return &platform;
}

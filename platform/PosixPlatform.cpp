// The real platform on Linux and other POSIX systems.
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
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

// The temporary file that a signal must not leave behind. The handler may
// only read what it finds here, so the name lives in a fixed buffer, and it
// is set and cleared with the signals blocked.
const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
char g_TempName[PATH_MAX + 64];
volatile sig_atomic_t g_HaveTemp = 0;
struct sigaction g_PreviousActions[3];

extern "C" void RemoveTempAndExit(int signal) {
  if (g_HaveTemp) ::unlink(g_TempName);
  ::_exit(128 + signal);
}

// Blocks the cleanup signals for its lifetime.
class CSignalsBlocked {
 public:
  CSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kCleanupSignals) sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &m_Previous);
  }
  ~CSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &m_Previous, nullptr); }

 private:
  sigset_t m_Previous;
};

// With the signals blocked: watch name, or stop watching (null).
void WatchTempFile(const char *name) {
  if (name != nullptr && std::strlen(name) < sizeof g_TempName) {
    std::strcpy(g_TempName, name);
    g_HaveTemp = 1;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = RemoveTempAndExit;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; i++) {
      ::sigaction(kCleanupSignals[i], nullptr, &g_PreviousActions[i]);
      // A signal the caller chose to ignore (nohup) stays ignored.
      if (g_PreviousActions[i].sa_handler != SIG_IGN)
        ::sigaction(kCleanupSignals[i], &action, nullptr);
    }
  } else if (name == nullptr && g_HaveTemp) {
    g_HaveTemp = 0;
    for (int i = 0; i < 3; i++) ::sigaction(kCleanupSignals[i], &g_PreviousActions[i], nullptr);
  }
}

class CPosixFile : public CWritableFile {
 public:
  CPosixFile(int fd, const std::string &target) : m_Fd(fd), m_Target(target) {}
  ~CPosixFile() override {
    if (m_Fd >= 0) ::close(m_Fd);
  }

  bool Write(const void *data, uint32_t length, uint32_t *written, CFileError *error) override {
    const char *p = static_cast<const char *>(data);
    uint32_t done = 0;
    while (done < length) {
      ssize_t n = ::write(m_Fd, p + done, length - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error->Set(m_Target, n < 0 ? errno : ENOSPC);
        break;
      }
      done += static_cast<uint32_t>(n);
    }
    *written = done;
    return done == length;
  }

  bool Sync(CFileError *error) override {
    if (::fsync(m_Fd) == 0) return true;
    error->Set(m_Target, errno);
    return false;
  }

  bool Close(CFileError *error) override {
    if (m_Fd < 0) return true;
    int fd = m_Fd;
    m_Fd = -1;
    if (::close(fd) == 0) return true;
    error->Set(m_Target, errno);
    return false;
  }

 private:
  int m_Fd;
  std::string m_Target;
};

std::string FolderOf(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file target names: its symbolic links followed, as open would follow
// them, so that a link to a file stays a link. A dangling link names the
// file it would create.
bool ResolveTarget(const std::string &target, std::string *path, CFileError *error) {
  std::string current = target;
  for (int depth = 0; depth < 40; depth++) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *path = current;
      return true;
    }
    char link[PATH_MAX];
    ssize_t n = ::readlink(current.c_str(), link, sizeof link);
    if (n < 0 || n == static_cast<ssize_t>(sizeof link)) {
      error->Set(target, n < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    std::string next(link, n);
    current = next[0] == '/' ? next : FolderOf(current) + "/" + next;
  }
  error->Set(target, ELOOP);
  return false;
}

bool WriteAll(int fd, const void *data, uint32_t length, int *code) {
  const char *p = static_cast<const char *>(data);
  while (length > 0) {
    ssize_t n = ::write(fd, p, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *code = n < 0 ? errno : ENOSPC;
      return false;
    }
    p += n;
    length -= static_cast<uint32_t>(n);
  }
  return true;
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

  bool GetVolumeInformationA(const char *root, uint32_t *serial, CValueSource *source) override {
    return ReadVolumeSerial(root, serial, source);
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

  void GetSystemInfo(SystemInfo *info, CValueSource *source) override {
    std::memset(info, 0, sizeof *info);
#if defined(__i386__) || defined(__x86_64__)
    if (source != nullptr) source->Set("CPUID", "leaf 1", ValueStable);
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
    if (source != nullptr) source->Set("/proc/cpuinfo", "", ValueStable);
    info->dwProcessorType = 0;
    info->wProcessorLevel =
        static_cast<uint16_t>(CpuInfoValue("CPU architecture"));
    info->wProcessorRevision =
        static_cast<uint16_t>((CpuInfoValue("CPU variant") << 8) |
                              (CpuInfoValue("CPU revision") & 0xFF));
#endif
  }

  CWritableFile *NewTempFileFor(const char *target, std::string *tempName,
                                CFileError *error) override {
    std::string path;
    if (!ResolveTarget(target, &path, error)) return nullptr;
    struct stat st;
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists) {
      // Never replace a device, a pipe, a socket or a folder by a file.
      if (!S_ISREG(st.st_mode)) {
        error->Set(target, CFileError::NotRegularFile);
        return nullptr;
      }
      // Whoever could not open the file for writing may not replace it.
      int probe = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (probe < 0) {
        error->Set(target, errno);
        return nullptr;
      }
      ::close(probe);
    }
    std::string name = FolderOf(path) + "/.velmora-XXXXXX";
    int fd;
    {
      CSignalsBlocked blocked;
      fd = ::mkostemp(&name[0], O_CLOEXEC);
      if (fd < 0) {
        error->Set(target, errno);
        return nullptr;
      }
      WatchTempFile(name.c_str());
    }
    // mkstemp makes the file private; give it the mode a plain create would,
    // or the owner and mode of the file it will replace.
    mode_t mode;
    if (exists) {
      if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, -1, st.st_gid) != 0) {
        // Neither owner nor group is ours to give: the file keeps ours.
      }
      mode = st.st_mode & 0777;
    } else {
      mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    *tempName = name;
    return new CPosixFile(fd, target);
  }

  bool RenameFile(const char *from, const char *target, CFileError *error) override {
    std::string path;
    bool ok = ResolveTarget(target, &path, error);
    {
      CSignalsBlocked blocked;
      if (ok && ::rename(from, path.c_str()) != 0) {
        error->Set(target, errno);
        ok = false;
      }
      if (ok) WatchTempFile(nullptr);
    }
    if (!ok) return false;
    // Make the new directory entry durable too.
    int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }

  bool RemoveFile(const char *name) override {
    CSignalsBlocked blocked;
    bool ok = ::unlink(name) == 0;
    if (g_HaveTemp && std::strcmp(name, g_TempName) == 0) WatchTempFile(nullptr);
    return ok;
  }

  bool WriteStandardOutput(const void *data, uint32_t length, CFileError *error) override {
    int code = 0;
    if (WriteAll(STDOUT_FILENO, data, length, &code)) return true;
    error->Set("-", code);
    return false;
  }

  bool ReadFile(const char *name, uint32_t limit, std::string *bytes,
                CFileError *error) override {
    std::string path = name != nullptr ? name : "-";
    int fd = STDIN_FILENO;
    if (name != nullptr) {
      fd = ::open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) {
        error->Set(path, errno);
        return false;
      }
    }
    bytes->clear();
    char buffer[65536];
    bool ok = true;
    while (bytes->size() < limit) {
      size_t want = std::min<size_t>(sizeof buffer, limit - bytes->size());
      ssize_t n = ::read(fd, buffer, want);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error->Set(path, errno);
        ok = false;
        break;
      }
      if (n == 0) break;
      bytes->append(buffer, n);
    }
    if (name != nullptr) ::close(fd);
    return ok;
  }
};

}  // namespace

CPlatform *CPlatform::Default() {
  static CPosixPlatform platform;
  return &platform;
}

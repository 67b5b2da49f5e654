// The real platform on Linux and other POSIX systems.
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#if defined(__aarch64__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/CpuSignature.h"
#include "platform/Platform.h"
#include "platform/PosixIo.h"
#include "platform/VolumeSerial.h"

namespace {

// The temporary file that a signal must not leave behind: its folder's
// descriptor and its name there. The handler may only read what it finds
// here, so the name lives in a fixed buffer, and both are set and cleared
// with the signals blocked.
char g_TempName[64];
int g_TempFolder = -1;
volatile sig_atomic_t g_HaveTemp = 0;
struct sigaction g_PreviousActions[NSIG];
struct sigaction g_PreviousFileSizeAction;

// Signals whose default action ends the process and that can be caught:
// all but those the system ignores, stops or continues on by default.
bool IsCleanupSignal(int signal) {
  switch (signal) {
    case SIGKILL:
    case SIGSTOP:
    case SIGCHLD:
    case SIGCONT:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGURG:
    case SIGWINCH:
    case SIGXFSZ: return false;
    default: return signal > 0 && signal < NSIG;
  }
}

extern "C" void RemoveTempAndExit(int signal) {
  if (g_HaveTemp) ::unlinkat(g_TempFolder, g_TempName, 0);
  ::_exit(128 + signal);
}

// Blocks the cleanup signals for its lifetime.
class CSignalsBlocked {
 public:
  CSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal = 1; signal < NSIG; signal++)
      if (IsCleanupSignal(signal)) sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &m_Previous);
  }
  ~CSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &m_Previous, nullptr); }

 private:
  sigset_t m_Previous;
};

// With the signals blocked: watch the file name in folder, or stop watching
// (null). While a file is watched, a file-size limit fails the write
// (EFBIG) instead of ending the process.
void WatchTempFile(int folder, const char *name) {
  if (name != nullptr && std::strlen(name) < sizeof g_TempName) {
    std::strcpy(g_TempName, name);
    g_TempFolder = folder;
    g_HaveTemp = 1;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = RemoveTempAndExit;
    sigemptyset(&action.sa_mask);
    // One call a signal where it had its default action, as nearly all
    // have (the signals are blocked meanwhile).
    for (int signal = 1; signal < NSIG; signal++) {
      if (!IsCleanupSignal(signal)) continue;
      struct sigaction &previous = g_PreviousActions[signal];
      if (::sigaction(signal, &action, &previous) != 0) {
        previous.sa_handler = SIG_IGN;  // (left alone, and not restored)
        continue;
      }
      // A signal the caller chose to ignore (nohup) or to handle stays so.
      if (previous.sa_handler != SIG_DFL) ::sigaction(signal, &previous, nullptr);
    }
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &g_PreviousFileSizeAction);
  } else if (name == nullptr && g_HaveTemp) {
    g_HaveTemp = 0;
    for (int signal = 1; signal < NSIG; signal++)
      if (IsCleanupSignal(signal) && g_PreviousActions[signal].sa_handler == SIG_DFL)
        ::sigaction(signal, &g_PreviousActions[signal], nullptr);
    ::sigaction(SIGXFSZ, &g_PreviousFileSizeAction, nullptr);
  }
}

// The new file, in the target's folder, which it holds open until it is
// deleted: the rename and any removal happen relative to that folder.
class CPosixFile : public CWritableFile {
 public:
  CPosixFile(CPosixCalls &calls, int folder, bool folderReadable, const std::string &name,
             const std::string &temp, int fd, const std::string &target)
      : m_Calls(calls),
        m_Folder(folder),
        m_FolderReadable(folderReadable),
        m_Name(name),
        m_Temp(temp),
        m_Fd(fd),
        m_Target(target) {}
  ~CPosixFile() override {
    if (m_Fd >= 0) ::close(m_Fd);
    if (!m_Committed) {
      CSignalsBlocked blocked;
      ::unlinkat(m_Folder, m_Temp.c_str(), 0);
      WatchTempFile(-1, nullptr);
    }
    ::close(m_Folder);
  }

  CStatus Write(const void *data, uint32_t length, uint32_t *written) override {
    return WriteAll(m_Calls, m_Fd, m_Target, data, length, written);
  }

  CStatus Sync() override {
    if (m_Calls.Fsync(m_Fd) == 0) return CStatus::OK();
    return CStatus::FileError(m_Target, errno);
  }

  CStatus Close() override {
    if (m_Fd < 0) return CStatus::OK();
    int fd = m_Fd;
    m_Fd = -1;
    if (::close(fd) == 0) return CStatus::OK();
    return CStatus::FileError(m_Target, errno);
  }

  CStatus Commit() override {
    {
      CSignalsBlocked blocked;
      if (m_Calls.Renameat(m_Folder, m_Temp.c_str(), m_Folder, m_Name.c_str()) != 0)
        return CStatus::FileError(m_Target, errno);
      m_Committed = true;
      WatchTempFile(-1, nullptr);
    }
    // The new directory entry is durable too (a folder this process may
    // not read is held by path only, and cannot be flushed).
    if (m_FolderReadable) m_Calls.Fsync(m_Folder);
    return CStatus::OK();
  }

 private:
  CPosixCalls &m_Calls;
  int m_Folder;
  bool m_FolderReadable;
  std::string m_Name, m_Temp;
  int m_Fd;
  std::string m_Target;
  bool m_Committed = false;
};

// The kernel's rule for links (fs.protected_symlinks): in a sticky folder
// that anyone may write, follow a link only when its owner is the folder's
// owner or the one following it. Anyone else could have put it there.
bool MayFollow(const struct stat &folder, const struct stat &link) {
  bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || link.st_uid == folder.st_uid || link.st_uid == ::geteuid();
}

// The kernel's rule for files (fs.protected_regular), which it applies to
// opening a file but not to renaming over one: in a sticky folder that
// anyone may write, a file owned by neither the folder's owner nor the
// caller was put there by someone else, who could keep it open or hold a
// link to it, and is not replaced.
bool IsForeignInSharedFolder(const struct stat &folder, const struct stat &file) {
  bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return shared && file.st_uid != folder.st_uid && file.st_uid != ::geteuid();
}

// Whether the caller is in group (its effective or a supplementary group).
bool InGroup(gid_t group) {
  if (group == ::getegid()) return true;
  int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  count = ::getgroups(count, groups.data());
  return count > 0 &&
         std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

// Whether the caller could have replaced file in folder by the owners and
// modes alone, as an ordinary user of its ids would: the folder is writable
// for it, and in a sticky folder it owns the folder or the file. Root's
// privilege to replace anything counts for nothing here, so root never
// takes on the owner, mode and ACL of a file only root could replace.
bool CouldReplace(const struct stat &folder, const struct stat &file) {
  uid_t uid = ::geteuid();
  mode_t write = uid == folder.st_uid ? S_IWUSR : InGroup(folder.st_gid) ? S_IWGRP : S_IWOTH;
  if ((folder.st_mode & write) == 0) return false;
  return (folder.st_mode & S_ISVTX) == 0 || uid == folder.st_uid || uid == file.st_uid;
}

bool InProc(int fd) {
  struct statfs fs;
  return ::fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// A name in a folder reached as folder, for messages ("" is the working
// folder).
std::string JoinPath(const std::string &folder, const std::string &name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Finds the folder and name of the file target names, resolving it as the
// kernel does but one component at a time from a held descriptor: each
// link met, in a folder of the path as in its last component, is read
// through a descriptor of that very link and followed only as MayFollow
// allows, and ".." is taken from the folder actually reached. A dangling
// link names the file it would create. A failure in a folder of the path is
// reported under that folder's path; shown is how the folder was reached.
CStatus OpenTargetFolder(const std::string &target, int *folderFd, bool *readable,
                         std::string *name, std::string *shown) {
  std::string path = target;
  size_t at = 0;
  int links = 0;
  shown->assign(path[0] == '/' ? "/" : "");
  int dir = ::open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return CStatus::FileError(target, errno);
  auto Fail = [&dir](const std::string &where, int code) {
    ::close(dir);
    return CStatus::FileError(where, code);
  };
  for (;;) {
    while (at < path.size() && path[at] == '/') at++;
    size_t end = std::min(path.find('/', at), path.size());
    std::string part = path.substr(at, end - at);
    bool last = end == path.size();
    at = end;
    if (part.empty() || (last && (part == "." || part == ".."))) return Fail(target, EISDIR);
    if (part == ".") continue;
    if (part == "..") {
      int up = ::openat(dir, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (up < 0) return Fail(JoinPath(*shown, part), errno);
      ::close(dir);
      dir = up;
      *shown = JoinPath(*shown, part);
      continue;
    }
    int next = ::openat(dir, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (next < 0 || ::fstat(next, &st) != 0) {
      int code = errno;
      if (next >= 0) ::close(next);
      if (last && code == ENOENT) {
        *name = part;  // a new file
        break;
      }
      return Fail(last ? target : JoinPath(*shown, part), code);
    }
    if (!S_ISLNK(st.st_mode)) {
      if (last) {
        ::close(next);
        *name = part;
        break;
      }
      if (!S_ISDIR(st.st_mode)) {
        ::close(next);
        return Fail(JoinPath(*shown, part), ENOTDIR);
      }
      ::close(dir);
      dir = next;
      *shown = JoinPath(*shown, part);
      continue;
    }
    // A link: judged by the folder that holds it, then its text walked in
    // place of its name.
    std::string where = last ? target : JoinPath(*shown, part);
    struct stat dirStat;
    int code = 0;
    if (InProc(dir))
      code = CStatus::NotRegularFile;
    else if (::fstat(dir, &dirStat) != 0 || !MayFollow(dirStat, st))
      code = CStatus::LinkRefused;
    else if (++links > 40)
      code = ELOOP;
    char contents[PATH_MAX];
    ssize_t n = code == 0 ? ::readlinkat(next, "", contents, sizeof contents) : -1;
    if (code == 0 && n < 0) code = errno;
    if (code == 0 && n == 0) code = ENOENT;
    ::close(next);
    if (code == CStatus::NotRegularFile) return Fail(target, code);
    std::string rest = path.substr(at);
    if (code == 0 && static_cast<size_t>(n) + rest.size() >= sizeof contents) code = ENAMETOOLONG;
    if (code != 0) return Fail(where, code);
    path.assign(contents, static_cast<size_t>(n));
    path += rest;
    at = 0;
    if (path[0] == '/') {
      int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (root < 0) return Fail(where, errno);
      ::close(dir);
      dir = root;
      *shown = "/";
    }
  }
  // Nothing in /proc is a file to replace.
  if (InProc(dir)) return Fail(target, CStatus::NotRegularFile);
  // Readable where it may be, so that it can be flushed; held by path
  // where it may merely be searched.
  int opened = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  *readable = opened >= 0;
  if (opened >= 0) {
    ::close(dir);
    dir = opened;
  }
  if (shown->empty()) *shown = ".";
  *folderFd = dir;
  return CStatus::OK();
}

// Whether the folder is append-only or immutable (chattr +a, +i): a file
// made there could be neither renamed over the target nor removed.
bool IsLockedFolder(int folder) {
  const unsigned locked = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
  struct statx info;
  if (::statx(folder, "", AT_EMPTY_PATH, 0, &info) == 0 &&
      (info.stx_attributes_mask & locked) == locked)
    return (info.stx_attributes & locked) != 0;
  // File systems that tell it only through the ioctl (which needs a
  // readable descriptor).
  int flags = 0;
  return ::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 &&
         (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// Gives to the new file what the replaced one had, where the process may:
// the extended attributes first, then the owner and group, then the mode
// (a change of owner clears set-user-ID and the like; the mode is set last
// so that it is exactly the old one's permission bits).
void CopyExtendedAttributes(int from, int to) {
  ssize_t size = ::flistxattr(from, nullptr, 0);
  if (size <= 0) return;
  std::string names(static_cast<size_t>(size), '\0');
  size = ::flistxattr(from, &names[0], names.size());
  if (size <= 0) return;
  names.resize(static_cast<size_t>(size));
  std::string value;
  for (size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char *attribute = names.c_str() + at;
    ssize_t length = ::fgetxattr(from, attribute, nullptr, 0);
    if (length < 0) continue;
    value.resize(static_cast<size_t>(length));
    length = ::fgetxattr(from, attribute, &value[0], value.size());
    if (length >= 0) ::fsetxattr(to, attribute, value.data(), static_cast<size_t>(length), 0);
    if (names.find('\0', at) == std::string::npos) break;
  }
}

// A short random name for the new file: .velmora- and six letters or digits.
std::string TempNameCandidate() {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    static unsigned counter = 0;
    unsigned mix = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter;
    for (unsigned char &r : random) r = static_cast<unsigned char>(mix >>= 5);
  }
  std::string name = ".velmora-";
  for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
  return name;
}

// Parses a decimal descriptor number that makes up all of text.
int DescriptorNumber(const char *text) {
  if (*text == '\0') return -1;
  long value = 0;
  for (const char *p = text; *p != '\0'; p++) {
    if (*p < '0' || *p > '9' || value > INT_MAX / 10) return -1;
    value = value * 10 + (*p - '0');
  }
  return value <= INT_MAX ? static_cast<int>(value) : -1;
}

// How much of /proc/cpuinfo is read: it holds some 1.5 KiB a processor, so
// machines of thousands fit, but a file bound over it (/dev/zero) is not
// read without end. Of a line, only its start is kept: the keys asked for
// head short lines.
const size_t kCpuInfoLimit = 8u << 20;
const size_t kCpuInfoLineLimit = 4096;

// Whether line is "key : value", and then its value.
bool IsCpuInfoLine(const std::string &line, const char *key, std::string *value) {
  size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  size_t end = colon;
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) end--;
  if (line.compare(0, end, key) != 0) return false;
  *value = line.substr(colon + 1);
  return true;
}

// The value of the first "key : value" line of /proc/cpuinfo; false where
// there is none in its first kCpuInfoLimit bytes.
bool CpuInfoLine(CPosixCalls &calls, const char *key, std::string *value) {
  int fd = ::open("/proc/cpuinfo", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  std::string line;
  char buffer[65536];
  size_t total = 0;
  bool found = false, ended = false;
  while (!found && !ended && total < kCpuInfoLimit) {
    ssize_t n = ReadRetrying(calls, fd, buffer, std::min(sizeof buffer, kCpuInfoLimit - total));
    ended = n <= 0;
    if (ended) n = 0;
    total += static_cast<size_t>(n);
    for (const char *p = buffer, *end = buffer + n; p < end && !found;) {
      const char *newline = static_cast<const char *>(std::memchr(p, '\n', end - p));
      const char *stop = newline != nullptr ? newline : end;
      line.append(p, std::min<size_t>(stop - p, kCpuInfoLineLimit - line.size()));
      p = stop;
      if (newline == nullptr) break;
      found = IsCpuInfoLine(line, key, value);
      line.clear();
      p++;
    }
  }
  ::close(fd);
  return found || (ended && IsCpuInfoLine(line, key, value));
}

#if !defined(__i386__) && !defined(__x86_64__)
// A number of /proc/cpuinfo, on processors without CPUID.
unsigned long CpuInfoValue(CPosixCalls &calls, const char *key) {
  std::string value;
  return CpuInfoLine(calls, key, &value) ? std::strtoul(value.c_str(), nullptr, 0) : 0;
}
#endif

// The first line of a small file such as those of /sys/class/dmi/id, as
// printable text; empty where it cannot be read.
std::string FirstLineOf(CPosixCalls &calls, const char *path) {
  std::string text;
  ReadSmallFile(path, 256, &text, calls);  // what was read before a failure counts
  return FirmwareText(text.data(), std::min(text.find('\n'), text.size()));
}

#if defined(__aarch64__)
// The Main ID Register of the first processor: from sysfs, which needs no
// trap, or else from the register itself, whose reading the kernel emulates
// for programs where it says so (HWCAP_CPUID). False where neither can be
// read; *from says which was.
bool ReadMidr(CPosixCalls &calls, uint64_t *midr, std::string *from) {
  static const char kSysfs[] = "/sys/devices/system/cpu/cpu0/regs/identification/midr_el1";
  std::string line = FirstLineOf(calls, kSysfs);
  if (!line.empty()) {
    char *end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(line.c_str(), &end, 16);
    if (errno == 0 && end != line.c_str() && *end == '\0') {
      *midr = value;
      *from = kSysfs;
      return true;
    }
  }
  if ((getauxval(AT_HWCAP) & HWCAP_CPUID) != 0) {
    uint64_t value;
    asm volatile("mrs %0, midr_el1" : "=r"(value));
    *midr = value;
    *from = "mrs";
    return true;
  }
  return false;
}
#endif

// A /proc/cpuinfo line of a processor of another family than this build's,
// which only an emulator of this program's processor shows it.
void ReadForeignCpuInfo(CPosixCalls &calls, CMachineReadings *readings) {
#if defined(__i386__) || defined(__x86_64__)
  const char *key = "CPU implementer";  // the kernel describes ARM processors
#elif defined(__aarch64__)
  const char *key = "vendor_id";  // the kernel describes x86 processors
#else
  const char *key = nullptr;
#endif
  if (key != nullptr && CpuInfoLine(calls, key, &readings->ForeignCpuValue))
    readings->ForeignCpuKey = key;
}

// What the firmware says (DMI), and the container marks.
void ReadSystemMarks(CPosixCalls &calls, CMachineReadings *readings) {
  static const char kDmi[] = "/sys/class/dmi/id/";
  CFirmwareIdentity &firmware = readings->Firmware;
  const struct {
    const char *file;
    std::string *value;
  } fields[] = {{"sys_vendor", &firmware.Vendor},
                {"product_name", &firmware.Product},
                {"board_asset_tag", &firmware.BoardTag},
                {"chassis_asset_tag", &firmware.ChassisTag}};
  for (const auto &field : fields) {
    std::string path = std::string(kDmi) + field.file;
    *field.value = FirstLineOf(calls, path.c_str());
    if (!field.value->empty()) readings->FirmwareSources.emplace_back(path, *field.value);
  }
  for (const char *marker : {"/.dockerenv", "/run/.containerenv"}) {
    struct stat st;
    if (::lstat(marker, &st) == 0) readings->ContainerMarkers.push_back(marker);
  }
  readings->ContainerManager = FirstLineOf(calls, "/run/systemd/container");
}

// At most limit bytes of /proc/self/name, read from the kernel's proc with
// no mount crossed on the way: a user namespace may mount any file over a
// path in /proc, even another process's uid_map. False where that cannot
// be made sure of. Kernels before 5.6 lack openat2; there the file is
// opened through the kernel's proc alone.
bool ReadOwnProcFile(CPosixCalls &calls, const char *name, size_t limit, std::string *text) {
  int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return false;
  struct stat root;
  // The root of a proc (its inode 1), not a folder of one bound there.
  if (!InProc(proc) || ::fstat(proc, &root) != 0 || root.st_ino != 1) {
    ::close(proc);
    return false;
  }
  std::string path = std::string("self/") + name;
  int fd = -1;
#if defined(SYS_openat2) && defined(RESOLVE_NO_XDEV)
  struct open_how how;
  std::memset(&how, 0, sizeof how);
  how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS;
  fd = static_cast<int>(::syscall(SYS_openat2, proc, path.c_str(), &how, sizeof how));
  if (fd < 0 && errno == ENOSYS) fd = ::openat(proc, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
#else
  fd = ::openat(proc, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
#endif
  ::close(proc);
  if (fd < 0) return false;
  bool ok = InProc(fd);
  text->clear();
  ok = ok && ReadUpTo(calls, fd, limit, text);
  ::close(fd);
  return ok;
}

// The type that the mount table (/proc/self/mountinfo's lines: ID, parent,
// major:minor, root, mount point, options, optional fields, "-", type, ...)
// gives the file system of device dev; empty where none is listed.
std::string MountedType(const std::string &table, dev_t dev) {
  std::string number = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  for (size_t start = 0; start < table.size();) {
    size_t end = table.find('\n', start);
    if (end == std::string::npos) end = table.size();
    std::string line = table.substr(start, end - start);
    start = end + 1;
    size_t first = line.find(' '),
           second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos) continue;
    size_t third = line.find(' ', second + 1);
    if (line.compare(second + 1, third - second - 1, number) != 0) continue;
    size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    size_t type = dash + 3, stop = line.find(' ', type);
    return line.substr(type, stop == std::string::npos ? std::string::npos : stop - type);
  }
  return std::string();
}

// Who laid out the files the readings come from: the user-ID map, and the
// file system that holds udev's links (/dev/disk/by-uuid, or /dev where
// that is missing).
void ReadLayout(CPosixCalls &calls, CLayoutReading *layout) {
  layout->Read = true;
  std::string map;
  layout->UidMapRead = ReadOwnProcFile(calls, "uid_map", 256, &map);
  if (layout->UidMapRead) {
    for (char c : map) {
      bool blank = c == ' ' || c == '\t' || c == '\n';
      if (blank && (layout->UidMap.empty() || layout->UidMap.back() == ' ')) continue;
      layout->UidMap += blank ? ' ' : c;
    }
    while (!layout->UidMap.empty() && layout->UidMap.back() == ' ') layout->UidMap.pop_back();
  }
  struct stat st;
  if (::stat("/dev/disk/by-uuid", &st) != 0 && ::stat("/dev", &st) != 0) return;
  // Machines with thousands of mounts exist; the table is read up to 4 MiB.
  std::string table;
  if (ReadOwnProcFile(calls, "mountinfo", 4u << 20, &table))
    layout->DevType = MountedType(table, st.st_dev);
}

class CPosixPlatform : public CPlatform {
 public:
  explicit CPosixPlatform(CPosixCalls &calls) : m_Calls(calls) {}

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

  void ReadMachine(CMachineReadings *readings) override {
    readings->Cpuid = Cpuid();
    ReadForeignCpuInfo(m_Calls, readings);
    ReadSystemMarks(m_Calls, readings);
    ReadLayout(m_Calls, &readings->Layout);
  }

  void GetSystemInfo(SystemInfo *info, CValueSource *source) override {
    std::memset(info, 0, sizeof *info);
#if defined(__i386__) || defined(__x86_64__)
    if (source != nullptr) source->Set("CPUID", "leaf 1", ValueStable);
    const CCpuidReading &cpuid = Cpuid();
    if (cpuid.Leaf1) {
      DecodeX86Signature(cpuid.Leaf1Eax, info);
      return;
    }
    // Without leaf 1 this is a processor older than the 486's later steppings.
    info->dwProcessorType = 386;
    info->wProcessorLevel = 3;
#else
#if defined(__aarch64__)
    uint64_t midr = 0;
    std::string from;
    if (ReadMidr(m_Calls, &midr, &from)) {
      if (source != nullptr)
        source->Set("MIDR_EL1", from + ": " + DescribeArmMidr(midr), ValueStable);
      DecodeArmMidr(midr, info);
      return;
    }
#endif
    // Elsewhere the kernel's figures: architecture as the level, variant and
    // revision as the revision.
    if (source != nullptr) source->Set("/proc/cpuinfo", "", ValueStable);
    info->dwProcessorType = 0;
    info->wProcessorLevel = static_cast<uint16_t>(CpuInfoValue(m_Calls, "CPU architecture"));
    info->wProcessorRevision =
        static_cast<uint16_t>((CpuInfoValue(m_Calls, "CPU variant") << 8) |
                              (CpuInfoValue(m_Calls, "CPU revision") & 0xFF));
#endif
  }

  CStatus NewTempFileFor(const char *target, std::string *tempName, CWritableFile **file) override {
    *file = nullptr;
    int folder = -1;
    bool readable = false;
    std::string name, folderPath;
    CStatus status = OpenTargetFolder(target, &folder, &readable, &name, &folderPath);
    if (!status.IsOk()) return status;
    // The file to be replaced, opened itself (never through a link): never
    // a device, a pipe, a socket or a folder; and whoever could not open it
    // for writing may not replace it.
    struct stat st;
    int existing = -1;
    bool exists = ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISREG(st.st_mode)) {
      existing =
          ::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (existing < 0 && errno == ENOENT) {
        exists = false;  // gone meanwhile: a new file, then
      } else if (existing < 0) {
        status = CStatus::FileError(target, errno);
        ::close(folder);
        return status;
      } else if (::fstat(existing, &st) != 0) {
        st.st_mode = 0;
      }
    }
    if (exists && !S_ISREG(st.st_mode)) {
      if (existing >= 0) ::close(existing);
      ::close(folder);
      return CStatus::FileError(target, CStatus::NotRegularFile);
    }
    // Judged by the file opened, so that what is judged is what is copied.
    struct stat folderStat;
    bool folderKnown = ::fstat(folder, &folderStat) == 0;
    if (existing >= 0 && folderKnown && IsForeignInSharedFolder(folderStat, st)) {
      ::close(existing);
      ::close(folder);
      return CStatus::FileError(target, CStatus::ForeignFileRefused);
    }
    // What only a privilege lets the caller replace lends the new file
    // nothing: it is the caller's, with a plain create's mode.
    if (existing >= 0 && !(folderKnown && CouldReplace(folderStat, st))) {
      ::close(existing);
      existing = -1;
    }

    if (IsLockedFolder(folder)) {
      if (existing >= 0) ::close(existing);
      ::close(folder);
      return CStatus::FileError(folderPath, CStatus::FolderLocked);
    }

    std::string temp;
    int fd = -1;
    {
      CSignalsBlocked blocked;
      for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        temp = TempNameCandidate();
        fd = ::openat(folder, temp.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
      }
      if (fd >= 0) WatchTempFile(folder, temp.c_str());
    }
    if (fd < 0) {
      status = CStatus::FileError(target, errno);
      if (existing >= 0) ::close(existing);
      ::close(folder);
      return status;
    }
    // From here the new file has an owner, which removes it on any failure,
    // a want of memory included.
    std::unique_ptr<CPosixFile> owner;
    try {
      owner.reset(new CPosixFile(m_Calls, folder, readable, name, temp, fd, target));
    } catch (...) {
      {
        CSignalsBlocked blocked;
        ::unlinkat(folder, temp.c_str(), 0);
        WatchTempFile(-1, nullptr);
      }
      ::close(fd);
      if (existing >= 0) ::close(existing);
      ::close(folder);
      throw;
    }
    // The new file is private until it has the mode a plain create would
    // give, or the attributes, owner and mode of the file it will replace.
    mode_t mode;
    if (existing >= 0) {
      try {
        CopyExtendedAttributes(existing, fd);
      } catch (...) {
        ::close(existing);
        throw;
      }
      if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, -1, st.st_gid) != 0) {
        // Neither owner nor group is ours to give: the file keeps ours.
      }
      mode = st.st_mode & 0777;
      ::close(existing);
    } else {
      mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    *tempName = temp;
    *file = owner.release();
    return CStatus::OK();
  }

  bool IsConsole(int) override { return false; }
  void WriteConsole(int, const std::string &) override {}

  int StreamDescriptor(const char *target) override {
    static const struct {
      const char *name;
      int descriptor;
    } kNamed[] = {{"-", STDOUT_FILENO},
                  {"/dev/stdin", STDIN_FILENO},
                  {"/dev/stdout", STDOUT_FILENO},
                  {"/dev/stderr", STDERR_FILENO}};
    for (const auto &named : kNamed)
      if (std::strcmp(target, named.name) == 0) return named.descriptor;
    char own[32];
    std::snprintf(own, sizeof own, "/proc/%ld/fd/", static_cast<long>(::getpid()));
    for (const char *folder :
         {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/", static_cast<const char *>(own)}) {
      size_t length = std::strlen(folder);
      if (std::strncmp(target, folder, length) == 0) return DescriptorNumber(target + length);
    }
    return -1;
  }

  CStatus WriteStream(int descriptor, const char *target, const void *data,
                      uint32_t length) override {
    uint32_t done = 0;
    return WriteAll(m_Calls, descriptor, target, data, length, &done);
  }

  CStatus ReadFile(const char *name, uint32_t limit, std::string *bytes) override {
    std::string path = name != nullptr ? name : "-";
    int fd = STDIN_FILENO;
    if (name != nullptr) {
      fd = ::open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) return CStatus::FileError(path, errno);
    }
    bytes->clear();
    // A regular file's size is known: one block of it, not a string that
    // doubles (and holds old and new at once) as it grows.
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
      bytes->reserve(std::min<uint64_t>(static_cast<uint64_t>(info.st_size), limit) + 1);
    char buffer[65536];
    CStatus status;
    while (bytes->size() < limit) {
      size_t want = std::min<size_t>(sizeof buffer, limit - bytes->size());
      ssize_t n = ReadRetrying(m_Calls, fd, buffer, want);
      if (n < 0) {
        status = CStatus::FileError(path, errno);
        break;
      }
      if (n == 0) break;
      bytes->append(buffer, n);
    }
    if (name != nullptr) ::close(fd);
    return status;
  }

 private:
  CPosixCalls &m_Calls;
  // CPUID, read at the first use: the processor's answers do not change.
  const CCpuidReading &Cpuid() {
    if (!m_CpuidRead) ReadCpuid(&m_Cpuid);
    m_CpuidRead = true;
    return m_Cpuid;
  }

  CCpuidReading m_Cpuid;
  bool m_CpuidRead = false;
};

}  // namespace

CPlatform *CPlatform::Default() {
  static CPosixPlatform platform(CPosixCalls::Real());
  return &platform;
}

std::unique_ptr<CPlatform> NewPosixPlatform(CPosixCalls *calls) {
  return std::unique_ptr<CPlatform>(new CPosixPlatform(*calls));
}

void ProtectProcessMemory() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

void RemoveEnvironmentVariable(const char *name) { ::unsetenv(name); }

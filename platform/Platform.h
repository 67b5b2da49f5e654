// CPlatform: the operating-system calls the inspector relies on, behind one
// interface. CPlatform::Default() is the real system; tests install a fake
// with SetCurrent. The shipped program never installs another platform, so
// nothing outside the code can substitute hardware values.
#ifndef VELMORA_PLATFORM_PLATFORM_H
#define VELMORA_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Status.h"
#include "platform/MachineKind.h"

// What GetVersionExA reports; 148 bytes, as the probes expect.
struct OSVersionInfo {
  uint32_t dwOSVersionInfoSize;
  uint32_t dwMajorVersion;
  uint32_t dwMinorVersion;
  uint32_t dwBuildNumber;
  uint32_t dwPlatformId;
  char szCSDVersion[128];
};

// What GetSystemInfo reports of the processor.
struct SystemInfo {
  uint32_t dwProcessorType;
  uint16_t wProcessorLevel;
  uint16_t wProcessorRevision;
};

// EValueStability, what a value is worth, is in MachineKind.h.
struct CValueSource {
  std::string Name;    // the call or file the value came from, such as "CPUID"
  std::string Detail;  // what was asked, such as the device or file-system type; may be empty
  EValueStability Stability = ValueAbsent;
  // A second reading of the same value that no file and no mount can change,
  // where the system has one: ext2/3/4's f_fsid, which the kernel derives
  // from the UUID a link or libblkid named. KernelName is empty where there
  // is none.
  std::string KernelName;
  uint32_t KernelValue = 0;
  // Set where the two readings differ: the value the files gave, which is
  // not the one sealed (the kernel's is).
  bool Contradicted = false;
  uint32_t FileValue = 0;

  void Set(const std::string &name, const std::string &detail, EValueStability stability) {
    Name = name;
    Detail = detail;
    Stability = stability;
    KernelName.clear();
    Contradicted = false;
  }
};

// A new file that is to replace its target. Close is called once, also
// after a failure; Commit then puts the file in the target's place. A file
// deleted without a successful Commit is removed, so the target keeps its
// former content. A failure is reported under the file's target path.
class CWritableFile {
 public:
  virtual ~CWritableFile() {}
  // Writes all bytes or fails; written tells how many reached the file.
  virtual CStatus Write(const void *data, uint32_t length, uint32_t *written) = 0;
  // Flushes the file's data to the device.
  virtual CStatus Sync() = 0;
  virtual CStatus Close() = 0;
  // After Close: replaces the target with this file in one step, and makes
  // the change durable.
  virtual CStatus Commit() = 0;
};

// What tells the user's language, as the system says it; unset values are
// empty (0 for the Windows ones). app/core/Language.h chooses from it.
struct CLanguageReading {
  std::string Override;    // VELMORA_LANGUAGE
  std::string Language;    // LANGUAGE: a list such as "en:bg"
  std::string LcAll;       // LC_ALL
  std::string LcMessages;  // LC_MESSAGES
  std::string Lang;        // LANG
  // Windows: the language of the user's interface (GetUserDefaultUILanguage)
  // and of the user's regional format (GetUserDefaultLCID), as LANGIDs.
  uint16_t UiLanguage = 0;
  uint16_t RegionalFormat = 0;
};

class CPlatform {
 public:
  enum {
    PlatformWin32Windows = 1,  // Windows 95, 98, Me
    PlatformWin32NT = 2
  };

  virtual ~CPlatform() {}

  // The real operating system of this build.
  static CPlatform *Default();
  // The platform in use: Default() unless a test installed another.
  static CPlatform *Current();
  // Installs a platform (null restores Default()); returns the previous one.
  static CPlatform *SetCurrent(CPlatform *platform);

  // The directory that holds the operating system, zero-terminated in a
  // buffer of size bytes; returns its length, 0 on failure.
  virtual uint32_t GetWindowsDirectoryA(char *buffer, uint32_t size) = 0;
  // The serial number of the volume whose root is given; false on failure.
  // A source, when given, tells where the number came from (or, on failure,
  // what was tried last).
  virtual bool GetVolumeInformationA(const char *root, uint32_t *serial,
                                     CValueSource *source = nullptr) = 0;
  // Fills what fits in info->dwOSVersionInfoSize bytes.
  virtual bool GetVersionExA(OSVersionInfo *info) = 0;
  virtual void GetSystemInfo(SystemInfo *info, CValueSource *source = nullptr) = 0;
  // What the system says of the machine (MachineKind.h): CPUID, the
  // firmware's strings, the container marks, the layout. What cannot be
  // read is left as it was; never fails. Nothing here is judged.
  virtual void ReadMachine(CMachineReadings *readings) { (void)readings; }
  // What kind of machine this is: ReadMachine's readings as JudgeMachine
  // judges them (a fake may answer it directly).
  virtual void GetMachineKind(CMachineKind *kind);
  // What the system says of the user's language (CLanguageReading): on
  // POSIX the environment; on Windows VELMORA_LANGUAGE and the user's
  // settings.
  // Nothing here is judged; never fails.
  virtual void ReadUserLanguage(CLanguageReading *reading);

  // Creates a new, empty file that is to replace target in *file and
  // reports its name; *file is null on failure. The target's folder is
  // looked up once and held open: everything after happens in that folder,
  // whatever its path names meanwhile. Symbolic links, in the folders of
  // the path as in its last component, are followed as the kernel follows
  // them, except that in a sticky folder anyone may write, only a link
  // owned by the folder's owner or by this process is followed
  // (CStatus::LinkRefused otherwise); a link in /proc is not a file
  // (CStatus::NotRegularFile). A failure at a folder of the path (missing,
  // not a folder, a link refused) is reported under that folder's path, as
  // is a folder that is append-only or immutable (CStatus::FolderLocked),
  // where nothing is made.
  // The new file lies in the folder of the file a link names, under a short
  // name of its own, so any name the folder takes can be written. An
  // existing target must be a regular file this process could open for
  // writing; in a sticky folder that anyone may write, one owned by neither
  // the folder's owner nor this process is refused
  // (CStatus::ForeignFileRefused), as the kernel's protected_regular rule
  // refuses to open it. Where this process could have replaced the target
  // by the folder's and the file's owners and modes alone (privileges
  // aside), the new file takes from that very file its permission bits
  // (never set-user-ID, set-group-ID or sticky), its extended attributes
  // (ACLs and security labels among them) and its owner and group, each
  // where the process may set it; otherwise it is this process's, with the
  // mode a plain create would give. Until the file is committed or deleted,
  // a signal that would end the process removes the new file and ends the
  // process with status 128 plus the signal number, and a file-size limit
  // (SIGXFSZ) is a write error.
  virtual CStatus NewTempFileFor(const char *target, std::string *tempName,
                                 CWritableFile **file) = 0;

  // The descriptor that target names as a stream: "-" is standard output,
  // and on POSIX systems /dev/stdout, /dev/stderr, /dev/stdin, /dev/fd/N
  // and /proc/self/fd/N name descriptor N of this process. -1 for a file.
  virtual int StreamDescriptor(const char *target) = 0;
  // Writes all bytes to that descriptor; a failure is reported under target.
  virtual CStatus WriteStream(int descriptor, const char *target, const void *data,
                              uint32_t length) = 0;
  // Whether standard output (1) or standard error (2) is a console that
  // takes text as characters (WriteConsoleW on Windows), which shows
  // Cyrillic whatever its code page. Never on Linux, whose terminals take
  // the locale's bytes; never a file or a pipe, whose readers expect the
  // bytes they always had.
  virtual bool IsConsole(int stream) = 0;
  // Writes text (UTF-8) to such a console as its characters.
  virtual void WriteConsole(int stream, const std::string &utf8) = 0;

  // Reads at most limit bytes of the named file, or of standard input for a
  // null name. A directory, a closed standard input and a read error fail.
  // A failure is reported under name, "-" for standard input.
  virtual CStatus ReadFile(const char *name, uint32_t limit, std::string *bytes) = 0;
};

// The process holds the seal key from here on: its memory is kept out of
// core dumps and out of reach of other processes of the same user (on
// Linux it is no longer dumpable). Nothing on systems without such a rule.
void ProtectProcessMemory();

// The value of the environment variable name; null where it is not set.
// Valid until the environment changes.
const char *EnvironmentVariable(const char *name);

// Takes the environment variable name out of the environment: copies its
// value into buffer (at most size - 1 bytes, then a zero byte), overwrites
// the variable's text in place and removes it, so that neither a child
// process nor a look at the process's environment finds it. False, with
// buffer empty, where the variable is not set. size is at least 1.
bool TakeEnvironmentVariable(const char *name, char *buffer, size_t size);

// Removes name from the environment, from every copy the system keeps;
// each system's side of TakeEnvironmentVariable.
void RemoveEnvironmentVariable(const char *name);

#endif

// CPlatform: the operating-system calls the inspector relies on, behind one
// interface. CPlatform::Default() is the real system; tests install a fake
// with SetCurrent. The shipped program never installs another platform, so
// nothing outside the code can substitute hardware values.
#ifndef VELMORA_PLATFORM_PLATFORM_H
#define VELMORA_PLATFORM_PLATFORM_H

#include <cstdint>
#include <string>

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

// A file being written. Close is called once, also after a failure.
class CWritableFile {
 public:
  virtual ~CWritableFile() {}
  // Writes all bytes or fails; written tells how many reached the file.
  virtual bool Write(const void *data, uint32_t length, uint32_t *written) = 0;
  // Flushes the file's data to the device.
  virtual bool Sync() = 0;
  virtual bool Close() = 0;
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
  virtual bool GetVolumeInformationA(const char *root, uint32_t *serial) = 0;
  // Fills what fits in info->dwOSVersionInfoSize bytes.
  virtual bool GetVersionExA(OSVersionInfo *info) = 0;
  virtual void GetSystemInfo(SystemInfo *info) = 0;

  // Creates a new, empty file in the folder of target under a unique name
  // and reports that name; null when it cannot be created.
  virtual CWritableFile *NewTempFileFor(const char *target,
                                        std::string *tempName) = 0;
  // Replaces to with from in one step.
  virtual bool RenameFile(const char *from, const char *to) = 0;
  virtual bool RemoveFile(const char *name) = 0;
};

#endif

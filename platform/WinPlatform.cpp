// The real platform on Windows: the system's own calls.
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/Platform.h"

namespace {

class CWinFile : public CWritableFile {
 public:
  explicit CWinFile(HANDLE handle) : m_Handle(handle) {}
  ~CWinFile() override { Close(); }

  bool Write(const void *data, uint32_t length, uint32_t *written) override {
    DWORD done = 0;
    BOOL ok = WriteFile(m_Handle, data, length, &done, nullptr);
    *written = done;
    return ok && done == length;
  }

  bool Sync() override { return FlushFileBuffers(m_Handle) != 0; }

  bool Close() override {
    if (m_Handle == INVALID_HANDLE_VALUE) return true;
    HANDLE handle = m_Handle;
    m_Handle = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

 private:
  HANDLE m_Handle;
};

class CWinPlatform : public CPlatform {
 public:
  uint32_t GetWindowsDirectoryA(char *buffer, uint32_t size) override {
    return ::GetWindowsDirectoryA(buffer, size);
  }

  bool GetVolumeInformationA(const char *root, uint32_t *serial) override {
    DWORD number = 0;
    if (!::GetVolumeInformationA(root, nullptr, 0, &number, nullptr, nullptr, nullptr, 0))
      return false;
    *serial = number;
    return true;
  }

  bool GetVersionExA(OSVersionInfo *info) override {
    static_assert(sizeof(OSVERSIONINFOA) == sizeof(OSVersionInfo), "same layout");
    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = info->dwOSVersionInfoSize;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    BOOL ok = ::GetVersionExA(&version);
#pragma GCC diagnostic pop
    std::memcpy(info, &version, sizeof version);
    return ok != 0;
  }

  void GetSystemInfo(SystemInfo *info) override {
    SYSTEM_INFO system;
    std::memset(&system, 0, sizeof system);
    ::GetSystemInfo(&system);
    info->dwProcessorType = system.dwProcessorType;
    info->wProcessorLevel = system.wProcessorLevel;
    info->wProcessorRevision = system.wProcessorRevision;
  }

  CWritableFile *NewTempFileFor(const char *target, std::string *tempName) override {
    std::string path(target);
    size_t slash = path.find_last_of("\\/");
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // A name no one else uses: the process and a counter, tried until new.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; attempt++) {
      std::string name = folder + "\\." + base + "." + std::to_string(GetCurrentProcessId()) +
                         "." + std::to_string(++counter) + ".tmp";
      HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        *tempName = name;
        return new CWinFile(handle);
      }
      if (GetLastError() != ERROR_FILE_EXISTS) return nullptr;
    }
    return nullptr;
  }

  bool RenameFile(const char *from, const char *to) override {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }

  bool RemoveFile(const char *name) override { return ::DeleteFileA(name) != 0; }
};

}  // namespace

CPlatform *CPlatform::Default() {
  static CWinPlatform platform;
  return &platform;
}

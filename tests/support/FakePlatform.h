// A platform whose hardware answers and file faults a test sets. File
// operations that are not made to fail go to the real file system.
#ifndef VELMORA_TESTS_SUPPORT_FAKEPLATFORM_H
#define VELMORA_TESTS_SUPPORT_FAKEPLATFORM_H

#include <cstring>
#include <string>
#include <vector>

#include "platform/Platform.h"

class FakePlatform : public CPlatform {
 public:
  // Hardware.
  std::string WindowsDirectory = "C:\\WINDOWS";
  bool VolumeFails = false;
  uint32_t Serial = 0x0C4F19A2;
  uint32_t PlatformId = PlatformWin32NT;
  uint32_t MinorVersion = 1;
  SystemInfo System = {586, 6, 0x0801};
  std::vector<std::string> VolumeRoots;  // the roots asked for
  int SystemInfoCalls = 0;

  // Files. WriteLimit < 0: no limit.
  int WriteLimit = -1;
  bool FailSync = false;
  bool FailClose = false;
  bool FailRename = false;
  bool FailCreate = false;

  uint32_t GetWindowsDirectoryA(char *buffer, uint32_t size) override {
    if (WindowsDirectory.size() + 1 > size) return 0;
    std::memcpy(buffer, WindowsDirectory.c_str(), WindowsDirectory.size() + 1);
    return static_cast<uint32_t>(WindowsDirectory.size());
  }
  bool GetVolumeInformationA(const char *root, uint32_t *serial) override {
    VolumeRoots.push_back(root);
    if (VolumeFails) return false;
    *serial = Serial;
    return true;
  }
  bool GetVersionExA(OSVersionInfo *info) override {
    std::memset(info, 0, sizeof *info);
    info->dwOSVersionInfoSize = sizeof *info;
    info->dwMajorVersion = 4;
    info->dwMinorVersion = MinorVersion;
    info->dwPlatformId = PlatformId;
    return true;
  }
  void GetSystemInfo(SystemInfo *info) override {
    SystemInfoCalls++;
    *info = System;
  }

  CWritableFile *NewTempFileFor(const char *target, std::string *tempName) override {
    if (FailCreate) return nullptr;
    CWritableFile *real = Default()->NewTempFileFor(target, tempName);
    return real ? new FaultyFile(real, this) : nullptr;
  }
  bool RenameFile(const char *from, const char *to) override {
    return !FailRename && Default()->RenameFile(from, to);
  }
  bool RemoveFile(const char *name) override { return Default()->RemoveFile(name); }

 private:
  class FaultyFile : public CWritableFile {
   public:
    FaultyFile(CWritableFile *real, FakePlatform *owner) : m_Real(real), m_Owner(owner) {}
    ~FaultyFile() override { delete m_Real; }
    bool Write(const void *data, uint32_t length, uint32_t *written) override {
      if (m_Owner->WriteLimit >= 0 && length > static_cast<uint32_t>(m_Owner->WriteLimit)) {
        m_Real->Write(data, m_Owner->WriteLimit, written);
        return false;
      }
      return m_Real->Write(data, length, written);
    }
    bool Sync() override { return !m_Owner->FailSync && m_Real->Sync(); }
    bool Close() override { return m_Real->Close() && !m_Owner->FailClose; }

   private:
    CWritableFile *m_Real;
    FakePlatform *m_Owner;
  };
};

// Installs a platform for the life of the object.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(CPlatform *platform) : m_Previous(CPlatform::SetCurrent(platform)) {}
  ~ScopedPlatform() { CPlatform::SetCurrent(m_Previous); }

 private:
  CPlatform *m_Previous;
};

#endif

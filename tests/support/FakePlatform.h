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
  // Where the fake says its values came from.
  CValueSource VolumeSource = Source("GetVolumeInformationA", ValueStable);
  CValueSource SystemSource = Source("GetSystemInfo", ValueStable);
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
  bool GetVolumeInformationA(const char *root, uint32_t *serial, CValueSource *source) override {
    VolumeRoots.push_back(root);
    if (source != nullptr) *source = VolumeSource;
    if (VolumeFails) {
      if (source != nullptr) source->Stability = ValueAbsent;
      return false;
    }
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
  void GetSystemInfo(SystemInfo *info, CValueSource *source) override {
    SystemInfoCalls++;
    if (source != nullptr) *source = SystemSource;
    *info = System;
  }

  CWritableFile *NewTempFileFor(const char *target, std::string *tempName,
                                CFileError *error) override {
    if (FailCreate) {
      error->Set(target, kFaultCode);
      return nullptr;
    }
    CWritableFile *real = Default()->NewTempFileFor(target, tempName, error);
    return real ? new FaultyFile(real, this, target) : nullptr;
  }
  int StreamDescriptor(const char *target) override { return Default()->StreamDescriptor(target); }
  bool WriteStream(int descriptor, const char *target, const void *data, uint32_t length,
                   CFileError *error) override {
    return Default()->WriteStream(descriptor, target, data, length, error);
  }
  bool ReadFile(const char *name, uint32_t limit, std::string *bytes, CFileError *error) override {
    return Default()->ReadFile(name, limit, bytes, error);
  }

  static CValueSource Source(const char *name, EValueStability stability) {
    CValueSource source;
    source.Set(name, "", stability);
    return source;
  }

  // The error code the made-up faults report: an I/O error.
  static const int kFaultCode = 5;

 private:
  class FaultyFile : public CWritableFile {
   public:
    FaultyFile(CWritableFile *real, FakePlatform *owner, const std::string &target)
        : m_Real(real), m_Owner(owner), m_Target(target) {}
    ~FaultyFile() override { delete m_Real; }
    bool Write(const void *data, uint32_t length, uint32_t *written, CFileError *error) override {
      if (m_Owner->WriteLimit >= 0 && length > static_cast<uint32_t>(m_Owner->WriteLimit)) {
        m_Real->Write(data, m_Owner->WriteLimit, written, error);
        error->Set(m_Target, kFaultCode);
        return false;
      }
      return m_Real->Write(data, length, written, error);
    }
    bool Sync(CFileError *error) override {
      if (!m_Owner->FailSync) return m_Real->Sync(error);
      error->Set(m_Target, kFaultCode);
      return false;
    }
    bool Close(CFileError *error) override {
      if (!m_Real->Close(error)) return false;
      if (!m_Owner->FailClose) return true;
      error->Set(m_Target, kFaultCode);
      return false;
    }
    bool Commit(CFileError *error) override {
      if (!m_Owner->FailRename) return m_Real->Commit(error);
      error->Set(m_Target, kFaultCode);
      return false;
    }

   private:
    CWritableFile *m_Real;
    FakePlatform *m_Owner;
    std::string m_Target;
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

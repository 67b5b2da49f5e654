// A platform whose hardware answers and file faults a test sets. File
// operations that are not made to fail go to the real file system.
#ifndef VELMORA_TESTS_SUPPORT_FAKEPLATFORM_H
#define VELMORA_TESTS_SUPPORT_FAKEPLATFORM_H

#include <cstring>
#include <string>
#include <vector>

#include "platform/CpuSignature.h"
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
  // Non-zero: an ARM64 processor with this Main ID Register, whose values
  // come from it as the real platform computes them.
  uint64_t Midr = 0;
  // Where the fake says its values came from.
  CValueSource VolumeSource = Source("GetVolumeInformationA", ValueStable);
  CValueSource SystemSource = Source("GetSystemInfo", ValueStable);
  CMachineKind Machine;                  // physical, unless a test says otherwise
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
    if (Midr != 0) {
      DecodeArmMidr(Midr, info);
      if (source != nullptr) source->Set("MIDR_EL1", "mrs: " + DescribeArmMidr(Midr), ValueStable);
    }
  }

  void GetMachineKind(CMachineKind *kind) override { *kind = Machine; }
  // Consoles: which standard streams are consoles, and what each was given.
  bool Console[3] = {false, false, false};
  std::string ConsoleText[3];
  bool IsConsole(int stream) override { return stream > 0 && stream < 3 && Console[stream]; }
  void WriteConsole(int stream, const std::string &utf8) override { ConsoleText[stream] += utf8; }
  CStatus NewTempFileFor(const char *target, std::string *tempName, CWritableFile **file) override {
    *file = nullptr;
    if (FailCreate) return CStatus::FileError(target, kFaultCode);
    CWritableFile *real = nullptr;
    CStatus status = Default()->NewTempFileFor(target, tempName, &real);
    if (real == nullptr) return status;
    try {
      *file = new FaultyFile(real, this, target);
    } catch (...) {
      delete real;  // which removes the new file
      throw;
    }
    return status;
  }
  int StreamDescriptor(const char *target) override { return Default()->StreamDescriptor(target); }
  CStatus WriteStream(int descriptor, const char *target, const void *data,
                      uint32_t length) override {
    return Default()->WriteStream(descriptor, target, data, length);
  }
  CStatus ReadFile(const char *name, uint32_t limit, std::string *bytes) override {
    return Default()->ReadFile(name, limit, bytes);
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
    CStatus Write(const void *data, uint32_t length, uint32_t *written) override {
      if (m_Owner->WriteLimit >= 0 && length > static_cast<uint32_t>(m_Owner->WriteLimit)) {
        m_Real->Write(data, m_Owner->WriteLimit, written);
        return CStatus::FileError(m_Target, kFaultCode);
      }
      return m_Real->Write(data, length, written);
    }
    CStatus Sync() override {
      if (!m_Owner->FailSync) return m_Real->Sync();
      return CStatus::FileError(m_Target, kFaultCode);
    }
    CStatus Close() override {
      CStatus status = m_Real->Close();
      if (!status.IsOk() || !m_Owner->FailClose) return status;
      return CStatus::FileError(m_Target, kFaultCode);
    }
    CStatus Commit() override {
      if (!m_Owner->FailRename) return m_Real->Commit();
      return CStatus::FileError(m_Target, kFaultCode);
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

// The real Windows calls behind the platform layer.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/Platform.h"
#include "tests/support/TempDir.h"

TEST(WinPlatform, SystemFacts) {
  CPlatform *platform = CPlatform::Default();
  char directory[264] = {};
  ASSERT_GT(platform->GetWindowsDirectoryA(directory, 260), 3u);
  EXPECT_EQ(':', directory[1]);
  EXPECT_EQ('\\', directory[2]);
  std::string root(directory, 3);
  uint32_t serial = 0;
  EXPECT_TRUE(platform->GetVolumeInformationA(root.c_str(), &serial));
  EXPECT_FALSE(platform->GetVolumeInformationA("Q:\\no-such-root\\", &serial));

  OSVersionInfo version = {};
  version.dwOSVersionInfoSize = 148;
  ASSERT_TRUE(platform->GetVersionExA(&version));
  EXPECT_EQ(static_cast<uint32_t>(CPlatform::PlatformWin32NT), version.dwPlatformId);
  SystemInfo system = {};
  platform->GetSystemInfo(&system);
  EXPECT_NE(0u, system.dwProcessorType);
}

TEST(WinPlatform, TemporaryFileReplacesTarget) {
  TempDir dir;
  std::string target = dir.Path("x.si");
  WriteFile(target, "previous");
  CPlatform *platform = CPlatform::Default();
  std::string temp;
  CWritableFile *file = nullptr;
  ASSERT_TRUE(platform->NewTempFileFor(target.c_str(), &temp, &file).IsOk());
  ASSERT_NE(nullptr, file);
  EXPECT_LT(temp.size(), target.size() + 16);  // short, for MAX_PATH
  uint32_t written = 0;
  EXPECT_TRUE(file->Write("new", 3, &written).IsOk());
  EXPECT_EQ(3u, written);
  EXPECT_TRUE(file->Sync().IsOk());
  EXPECT_TRUE(file->Close().IsOk());
  EXPECT_EQ(2u, dir.Count());
  EXPECT_TRUE(file->Commit().IsOk());
  delete file;
  EXPECT_EQ("new", ReadFile(target));
  EXPECT_EQ(1u, dir.Count());

  // A file deleted before it is committed is removed; the target stays.
  ASSERT_TRUE(platform->NewTempFileFor(target.c_str(), &temp, &file).IsOk());
  ASSERT_NE(nullptr, file);
  EXPECT_TRUE(file->Write("newer", 5, &written).IsOk());
  EXPECT_TRUE(file->Close().IsOk());
  delete file;
  EXPECT_EQ("new", ReadFile(target));
  EXPECT_EQ(1u, dir.Count());

  std::string missing = dir.Path("missing\\x.si");
  CStatus status = platform->NewTempFileFor(missing.c_str(), &temp, &file);
  EXPECT_EQ(nullptr, file);
  EXPECT_EQ(missing, status.Path());
  EXPECT_EQ(ERROR_PATH_NOT_FOUND, status.Code());
  // A folder is not a file to replace.
  status = platform->NewTempFileFor(dir.Root().c_str(), &temp, &file);
  EXPECT_EQ(nullptr, file);
  EXPECT_EQ(CStatus::NotRegularFile, status.Code());
}

// The machine's kind from the real calls (CPUID, the firmware's SMBIOS table,
// IsWow64Process2 where the system has it): under Wine on an x86 machine no
// emulator, and every source named.
TEST(WinPlatform, MachineKind) {
  CMachineKind kind;
  CPlatform::Default()->GetMachineKind(&kind);
  EXPECT_FALSE(kind.Emulated);
  for (const auto &source : kind.Sources) EXPECT_FALSE(source.first.empty());
  if (kind.Virtual) {
    EXPECT_FALSE(kind.Hypervisor.empty() && kind.Platform.empty());
  }
}

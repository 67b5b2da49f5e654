// The real Windows calls behind the platform layer.
#include <gtest/gtest.h>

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
  CWritableFile *file = platform->NewTempFileFor(target.c_str(), &temp);
  ASSERT_NE(nullptr, file);
  uint32_t written = 0;
  EXPECT_TRUE(file->Write("new", 3, &written));
  EXPECT_EQ(3u, written);
  EXPECT_TRUE(file->Sync());
  EXPECT_TRUE(file->Close());
  delete file;
  EXPECT_EQ(2u, dir.Count());
  EXPECT_TRUE(platform->RenameFile(temp.c_str(), target.c_str()));
  EXPECT_EQ("new", ReadFile(target));
  EXPECT_EQ(1u, dir.Count());
  EXPECT_FALSE(platform->RemoveFile(temp.c_str()));
  EXPECT_EQ(nullptr, platform->NewTempFileFor(dir.Path("missing\\x.si").c_str(), &temp));
}

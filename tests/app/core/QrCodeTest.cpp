#include "app/core/QrCode.h"

#include <gtest/gtest.h>

#include <string>

#include "app/core/Messages.h"
#include "app/core/TextForm.h"

namespace {

std::string Noise(size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 88172645u;
  for (char &c : bytes) x ^= x << 13, x ^= x >> 17, x ^= x << 5, c = static_cast<char>(x);
  return bytes;
}

}  // namespace

TEST(QrCode, RefusedWhereNotBuilt) {
  if (QrCodeAvailable()) GTEST_SKIP() << "this build makes QR codes";
  CQrCode code;
  CStatus status = MakeFileQrCode("( MachineName=a )", &code);
  EXPECT_EQ(CStatus::Refused, status.Code());
  EXPECT_EQ(MsgQrNotInThisProgram, status.Reason());
}

TEST(QrCode, AlphanumericModeAtLevelM) {
  if (!QrCodeAvailable()) GTEST_SKIP() << "built without libqrencode";
  // Version 1 at level M holds 20 alphanumeric characters (14 bytes), so
  // these two sizes tell the mode and the level both.
  struct Case {
    std::string payload;
    int version;
  } cases[] = {
      {"VELMORA-SI1:00000000", 1},
      {"VELMORA-SI1:000000000", 2},
      {std::string(CQrCode::kMaxAlphanumeric, 'A'), 40},
  };
  for (const Case &c : cases) {
    CQrCode code;
    ASSERT_TRUE(CQrCode::Make(c.payload, &code).IsOk()) << c.payload.size();
    EXPECT_EQ(c.version, code.Version());
    EXPECT_EQ(17 + 4 * c.version, code.Size());
    // The finder pattern at the top left: a dark ring, a light one, a
    // dark centre; then the light separator.
    EXPECT_TRUE(code.IsDark(0, 0) && code.IsDark(6, 0) && code.IsDark(0, 6));
    EXPECT_FALSE(code.IsDark(1, 1) || code.IsDark(7, 0) || code.IsDark(0, 7));
    EXPECT_TRUE(code.IsDark(3, 3));
  }
  CQrCode code;
  CStatus status = CQrCode::Make(std::string(CQrCode::kMaxAlphanumeric + 1, 'A'), &code);
  EXPECT_FALSE(status.IsOk());
  EXPECT_EQ(0, status.Code());
}

TEST(QrCode, LargestFileThatFits) {
  if (!QrCodeAvailable()) GTEST_SKIP() << "built without libqrencode";
  if (!ActivationAddress().empty()) GTEST_SKIP() << "the limit is the plain text form's";
  CQrCode code;
  std::string most = Noise(CQrCode::kMaxFileBytes);
  ASSERT_EQ(CQrCode::kMaxAlphanumeric, EncodeTextForm(most).size() + 1);  // 3378 of base45
  EXPECT_TRUE(MakeFileQrCode(most, &code).IsOk());
  EXPECT_EQ(40, code.Version());
  CStatus status = MakeFileQrCode(Noise(CQrCode::kMaxFileBytes + 1), &code);
  EXPECT_EQ(CStatus::Refused, status.Code());
  EXPECT_EQ(MsgQrTooLarge(2248, 2248, 2247), status.Reason());
  // Deflate takes a larger file that repeats itself, and says so when
  // even that is too large.
  EXPECT_TRUE(MakeFileQrCode(std::string(20000, 'A'), &code).IsOk());
  std::string large = Noise(2400);  // twice: deflate halves it, still too large
  status = MakeFileQrCode(large + large, &code);
  EXPECT_EQ(CStatus::Refused, status.Code());
  EXPECT_NE(std::string::npos, status.Reason().find("(пакетиран ")) << status.Reason();
}

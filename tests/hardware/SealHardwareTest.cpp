#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hardware/HardwareSealKey.h"
#include "hardware/Seal.h"
#include "hardware/VelMachineInfo.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/RefusingHeap.h"
#include "tests/support/SealedBlock.h"
#include "tests/support/ScopedEnv.h"

namespace {

const char kTestKey[] = "TestKey12345678";

std::string Bytes(const CBasicStream &stream) {
  return std::string(reinterpret_cast<const char *>(stream.GetBuffer()), stream.GetSize());
}

std::string Hex(const std::string &bytes) {
  ULCharHolder hex = HexEncode(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return hex.IsSet() ? hex.Get() : "";
}

// The example machine: serial C4F19A2, processor 24A / 6 / 801.
void ExampleMachine(CVelMachineInfo *info) {
  CSISection machine;
  machine.AddSection("HDD")->SetRecord("SerialNumber", "C4F19A2");
  CSISection *cpu = machine.AddSection("CPU");
  cpu->SetRecord("Type", "24A");
  cpu->SetRecord("Level", "6");
  cpu->SetRecord("Revision", "801");
  info->SetInfo(&machine);
}

const char kExampleText[] =
    "{ HDD;\r\n( SerialNumber=C4F19A2;\r\n\r\n}\r\n"
    "{ CPU;\r\n( Type=24A;\r\n( Level=6;\r\n( Revision=801;\r\n\r\n}\r\n";

// A machine whose description is one record of the given text length.
void MachineOfLength(CVelMachineInfo *info, size_t length) {
  // "( V=" + value + ";\r\n" is 7 bytes around the value.
  CSISection machine;
  machine.SetRecord("V", std::string(length - 7, 'x').c_str());
  info->SetInfo(&machine);
}

}  // namespace

TEST(RC2, PublishedVectors) {
  const CryptoPP::byte key[16] = {0x88, 0xBC, 0xA9, 0x0E, 0x90, 0x87, 0x5A, 0x7F,
                                  0x0F, 0x79, 0xC3, 0x84, 0x62, 0x7B, 0xAF, 0xB2};
  struct Case {
    int effective;
    const char *cipher;
  } cases[] = {{128, "2269552AB0F85CA6"}, {1024, "DB66015B97954A43"}};
  for (const Case &c : cases) {
    CryptoPP::RC2Encryption rc2(key, 16, c.effective);
    CryptoPP::byte block[8] = {};
    rc2.ProcessBlock(block);
    EXPECT_EQ(c.cipher, Hex(std::string(reinterpret_cast<char *>(block), 8)));
  }
  CryptoPP::byte key2[16] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H',
                             'I', 'J', 'K', 'L', 'M', 'N', 'O', 0};
  CryptoPP::RC2Encryption rc2(key2, 16, 1024);
  std::string block = "( Name=x";
  rc2.ProcessBlock(reinterpret_cast<CryptoPP::byte *>(&block[0]));
  EXPECT_EQ("B2D3F0823862321D", Hex(block));
}

TEST(SealHardware, KnownAnswers) {
  ScopedEnv key("HARDWARE_SEAL_KEY", kTestKey);
  CVelMachineInfo info;
  ExampleMachine(&info);
  CBasicStream stream(4096, nullptr);
  ASSERT_TRUE(SealHardware(&info, &stream, 0));
  EXPECT_EQ(96u, stream.GetSize());
  EXPECT_EQ(
      "D194407BA87F9C9A95227081BA71227FEB438302AA501B8B2AC5D109D2355309E82D8FD36A8FB07181F8D2"
      "560A29941C22080088D0CDA3243D64FD100A83767FF294C3F71CB2DC885335CF7E5E2C487920F6109E8199"
      "2EE709C23E95FBF32689",
      std::string(HexEncode(stream.GetBuffer(), stream.GetSize()).Get()));
  EXPECT_EQ(std::string(kExampleText) + "   ", OpenSealed(Bytes(stream), kTestKey));

  ASSERT_TRUE(SealHardware(&info, &stream, 7));
  EXPECT_EQ(112u, stream.GetSize());
  EXPECT_EQ(
      "D194407BA87F9C9A95227081BA71227FEB438302AA501B8B2AC5D109D2355309E82D8FD36A8FB07181F8D2"
      "560A29941C22080088D0CDA3243D64FD100A83767FF294C3F71CB2DC885335CF7E5E2C487920F6109E8199"
      "2EE70586B1703064D3C3133ACDF7509F80DC99B1C1178C522969",
      std::string(HexEncode(stream.GetBuffer(), stream.GetSize()).Get()));
  EXPECT_EQ(std::string(kExampleText) + "( Revision=7;\r\n    ",
            OpenSealed(Bytes(stream), kTestKey));
}

TEST(SealHardware, Padding) {
  ScopedEnv key("HARDWARE_SEAL_KEY", kTestKey);
  struct Case {
    size_t length;
    size_t spaces;
  } cases[] = {{16, 0}, {17, 7}, {23, 1}, {24, 0}};
  for (const Case &c : cases) {
    CVelMachineInfo info;
    MachineOfLength(&info, c.length);
    CBasicStream stream(4096, nullptr);
    ASSERT_TRUE(SealHardware(&info, &stream, 0));
    std::string plain = OpenSealed(Bytes(stream), kTestKey);
    EXPECT_EQ(c.length + c.spaces, plain.size()) << c.length;
    EXPECT_EQ(std::string(c.spaces, ' '), plain.substr(c.length)) << c.length;
  }
}

TEST(SealHardware, RevisionBounds) {
  ScopedEnv key("HARDWARE_SEAL_KEY", kTestKey);
  struct Case {
    uint32_t revision;
    const char *record;  // null: no Revision record
  } cases[] = {{0, nullptr},      {1, "( Revision=1;\r\n"}, {999998, "( Revision=999998;\r\n"},
               {999999, nullptr}, {1000000, nullptr},       {0xFFFFFFFF, nullptr}};
  for (const Case &c : cases) {
    CVelMachineInfo info;
    ExampleMachine(&info);
    CBasicStream stream(4096, nullptr);
    ASSERT_TRUE(SealHardware(&info, &stream, c.revision));
    std::string plain = OpenSealed(Bytes(stream), kTestKey);
    std::string expected = std::string(kExampleText) + (c.record ? c.record : "");
    EXPECT_EQ(expected, plain.substr(0, expected.size())) << c.revision;
    std::string padding = plain.substr(expected.size());
    EXPECT_LT(padding.size(), 8u) << c.revision;
    EXPECT_EQ(std::string(padding.size(), ' '), padding) << c.revision;
  }
}

TEST(SealHardware, InvalidMachineLeavesStreamAlone) {
  ScopedEnv key("HARDWARE_SEAL_KEY", kTestKey);
  CVelMachineInfo info;  // never inspected
  CBasicStream stream(4096, nullptr);
  stream.Write("earlier content", 15);
  stream.Seek(CBasicStream::SeekBegin, 4);
  EXPECT_FALSE(SealHardware(&info, &stream, 0));
  EXPECT_EQ("earlier content", Bytes(stream));
  EXPECT_EQ(4u, stream.GetPosition());
}

TEST(SealHardware, KeyRules) {
  struct Case {
    const char *key;
    ESealKeyStatus status;
  } cases[] = {
      {"TestKey12345678", SealKeyValid},
      {"TestKey1234567", SealKeyMalformed},
      {"TestKey123456789", SealKeyMalformed},
      {"TestKey-2345678", SealKeyMalformed},
      {"TestKey 2345678", SealKeyMalformed},
      {"TestKey\xC0"
       "2345678",
       SealKeyMalformed},
  };
  for (const Case &c : cases) {
    ScopedEnv key("HARDWARE_SEAL_KEY", c.key);
    EXPECT_EQ(c.status, GetHardwareSealKeyStatus()) << c.key;
    CVelMachineInfo info;
    ExampleMachine(&info);
    CBasicStream stream(4096, nullptr);
    stream.Write("keep", 4);
    EXPECT_EQ(c.status == SealKeyValid, SealHardware(&info, &stream, 0)) << c.key;
    if (c.status != SealKeyValid) {
      EXPECT_EQ("keep", Bytes(stream));
    }
  }
  // Without the variable the built-in key, if the build has one, is used.
  ScopedEnv unset("HARDWARE_SEAL_KEY", nullptr);
  EXPECT_EQ(HasBuiltInHardwareSealKey() ? SealKeyValid : SealKeyMissing,
            GetHardwareSealKeyStatus());
  ScopedEnv empty("HARDWARE_SEAL_KEY", "");
  EXPECT_EQ(HasBuiltInHardwareSealKey() ? SealKeyValid : SealKeyMissing,
            GetHardwareSealKeyStatus());
}

// The window module is handed the key the program took: the environment,
// which no longer holds it, is not read again, whatever it says later.
TEST(SealHardware, KeyHandedOverInMemoryWinsOverTheEnvironment) {
  static const char kHanded[] = "Handed123456789";
  ScopedEnv env("HARDWARE_SEAL_KEY", "TestKey12345678");
  UseTakenHardwareSealKey(kHanded);
  unsigned char key[HardwareSealKeyBytes] = {};
  EXPECT_EQ(SealKeyValid, CopyHardwareSealKey(key));
  EXPECT_EQ(std::string(kHanded), reinterpret_cast<const char *>(key));
  // None taken: the built-in key, never the environment's.
  UseTakenHardwareSealKey("");
  EXPECT_EQ(HasBuiltInHardwareSealKey() ? SealKeyValid : SealKeyMissing,
            GetHardwareSealKeyStatus());
  UseTakenHardwareSealKey(nullptr);
  EXPECT_EQ(SealKeyValid, CopyHardwareSealKey(key));
  EXPECT_EQ(std::string("TestKey12345678"), reinterpret_cast<const char *>(key));
}

TEST(SealHardware, ReplacesEarlierContent) {
  ScopedEnv key("HARDWARE_SEAL_KEY", kTestKey);
  CVelMachineInfo info;
  ExampleMachine(&info);
  CBasicStream stream(4096, nullptr);
  std::string junk(500, 'j');
  stream.Write(junk.data(), 500);
  ASSERT_TRUE(SealHardware(&info, &stream, 0));
  EXPECT_EQ(96u, stream.GetSize());
  EXPECT_EQ(96u, stream.GetPosition());
  EXPECT_EQ(std::string(kExampleText) + "   ", OpenSealed(Bytes(stream), kTestKey));
}

TEST(SealHardware, EmptyValidSectionGivesEmptyStream) {
  ScopedEnv key("HARDWARE_SEAL_KEY", kTestKey);
  CVelMachineInfo info;
  CSISection named("Named");  // valid, but holds nothing
  info.SetInfo(&named);
  ASSERT_TRUE(info.IsValid());
  CBasicStream stream(4096, nullptr);
  stream.Write("old", 3);
  ASSERT_TRUE(SealHardware(&info, &stream, 0));
  EXPECT_EQ(0u, stream.GetSize());
  EXPECT_FALSE(HexEncode(stream.GetBuffer(), stream.GetSize()).IsSet());
}

TEST(SealHardware, EqualBlocksSealAlikeAndSealingRepeats) {
  ScopedEnv key("HARDWARE_SEAL_KEY", kTestKey);
  CVelMachineInfo info;
  CSISection machine;
  // "( V=" then 20 x: bytes 8..15 and 16..23 are both xxxxxxxx.
  machine.SetRecord("V", std::string(20, 'x').c_str());
  info.SetInfo(&machine);
  CBasicStream first(4096, nullptr), second(4096, nullptr);
  ASSERT_TRUE(SealHardware(&info, &first, 0));
  ASSERT_TRUE(SealHardware(&info, &second, 0));
  EXPECT_EQ(Bytes(first), Bytes(second));
  EXPECT_EQ(Bytes(first).substr(8, 8), Bytes(first).substr(16, 8));
  EXPECT_NE(Bytes(first).substr(0, 8), Bytes(first).substr(8, 8));
}

TEST(SealHardware, GrowthFailureWhilePaddingRaises) {
  ScopedEnv key("HARDWARE_SEAL_KEY", kTestKey);
  CVelMachineInfo info;
  MachineOfLength(&info, 17);
  CBasicStream stream(17, nullptr);  // the text fits, the padding does not
  RefusingHeap refusing;
  try {
    SealHardware(&info, &stream, 0);
    ADD_FAILURE() << "no EBasicStream";
  } catch (EBasicStream &e) {
    EXPECT_EQ(255u, e.Code);
    EXPECT_EQ(17u, e.Capacity);
    EXPECT_EQ(17u, e.Size);
    EXPECT_EQ(1u, e.Length);
  }
}

TEST(SealHardware, InspectedMachineSealsAndOpens) {
  ScopedEnv key("HARDWARE_SEAL_KEY", kTestKey);
  FakePlatform fake;
  ScopedPlatform scoped(&fake);
  CVelMachineInfo info;
  EXPECT_FALSE(info.IsValid());
  info.InspectMachine();
  ASSERT_TRUE(info.IsValid());
  CSISection copy;
  info.GetInfo(&copy);
  EXPECT_FALSE(copy.GetName().IsSet());
  CBasicStream stream(4096, nullptr);
  ASSERT_TRUE(SealHardware(&info, &stream, 0));
  EXPECT_EQ(std::string(kExampleText) + "   ", OpenSealed(Bytes(stream), kTestKey));
  info.InspectMachine();  // again: same shape
  info.GetInfo(&copy);
  EXPECT_EQ(2u, copy.GetItemCount());
}

// --show: what a file holds, each text on its line, and its JSON, through
// the command line in this process.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/core/Messages.h"
#include "tests/support/CommandLineRun.h"
#include "tests/support/SealedBlock.h"

TEST(ShowCommand, JsonHoldsNameDescriptionAndSize) {
  TempDir dir;
  WriteFile(dir.Path("pc.si"),
            "( MachineName=\xCF\xCA \"1\";\r\n( MachineDescr=\xF0\xE5\xE4 1\r\n"
            "\\;2\\\\;\r\n( Hardware=0011223344556677;\r\n");
  Output r = Command({"--show", dir.Path("pc.si"), "--json"});
  ASSERT_EQ(0, r.Status) << r.Err;
  nlohmann::json json = nlohmann::json::parse(r.Out);
  EXPECT_EQ(dir.Path("pc.si"), json.at("file"));
  EXPECT_EQ("ПК \"1\"", json.at("name"));
  EXPECT_EQ("ред 1\r\n;2\\", json.at("description"));
  EXPECT_EQ(8, json.at("hardware_bytes"));

  EXPECT_EQ(64, Command({"--json"}).Status);
  EXPECT_EQ(64, Command({"--json", "--name", "PC", "--output", dir.Path("x.si")}).Status);
  EXPECT_EQ(64, Command({"--probe", "--check", dir.Path("pc.si")}).Status);
  EXPECT_EQ(64, Command({"--probe", "--name", "PC"}).Status);
}

// A name, a text or a value of the file never makes a line of its own: the
// output has the program's lines, in order, each starting as it should.
TEST(ShowCommand, PathsAndTextsStayOnTheirLines) {
  TempDir dir;
  struct Case {
    std::string file, name, description;  // the description as the file holds it
    std::string shownFile, shownName, shownDescription;
  } cases[] = {
      {"a.si\nМашината съвпада с файла.", "PC", "x", "a.si\\nМашината съвпада с файла.", "PC", "x"},
      // (a name holds no line break: one that spells it stays on its line)
      {"b.si", "PC\\\\r\\\\nОписание: forged", "", "b.si", "PC\\r\\nОписание: forged", ""},
      {"c\t\\.si", "a\\\\b", "ред 1\r\nХардуерна информация: 0\r\n\tx\\\\y\rz\n", "c\\t\\.si",
       "a\\b", "ред 1\n          Хардуерна информация: 0\n          \\tx\\y\\rz\\n"},
  };
  for (const Case &c : cases) {
#ifdef _WIN32
    // (no Windows name holds a line feed or a tab: there the file's texts are tested)
    if (c.file.find_first_of("\n\t") != std::string::npos) continue;
#endif
    std::string path = dir.Path(c.file);
    WriteFile(path, "( MachineName=" + FileText(c.name) + ";\r\n( MachineDescr=" +
                        FileText(c.description) + ";\r\n( Hardware=0011223344556677;\r\n");
    Output r = Command({"--show", path});
    ASSERT_EQ(0, r.Status) << r.Err;
    EXPECT_EQ(Local("Файл: " + Visible(dir.Path("")) + c.shownFile +
                    "\nИме на компютъра: " + c.shownName + "\nОписание: " + c.shownDescription +
                    "\n" + MsgShowHardware(8) + "\n"),
              r.Out);
  }
}

#ifndef _WIN32  // (a Windows name is always UTF-16, and so UTF-8 here)
// A script reopens the file by "file", or by "file_bytes" where the name
// is not UTF-8 and "file" has U+FFFD in its place.
TEST(ShowCommand, JsonCarriesTheBytesOfAPathThatIsNotUtf8) {
  TempDir dir;
  struct Case {
    std::string name;
    bool bytes;
  } cases[] = {
      {"pc.si", false},          {"пк \\ \n.si", false},
      {"\xFF\xFE.si", true},     {"\xC0\xAF.si", true},  // an overlong "/"
      {"\xED\xA0\x80.si", true}, {"\xD0.si", true},      // a surrogate; cut short
  };
  for (const Case &c : cases) {
    std::string path = dir.Path(c.name);
    WriteFile(path, "( MachineName=PC;\r\n( MachineDescr=;\r\n( Hardware=0011223344556677;\r\n");
    Output r = Command({"--show", path, "--json"});
    ASSERT_EQ(0, r.Status) << r.Err;
    nlohmann::json json = nlohmann::json::parse(r.Out);
    EXPECT_EQ(c.bytes, json.contains("file_bytes")) << r.Out;
    // "file" stays as it was: U+FFFD where a byte is not UTF-8.
    std::string file = json.at("file").get<std::string>();
    if (c.bytes) {
      EXPECT_EQ(path, FromHex(json.at("file_bytes").get<std::string>())) << r.Out;
      EXPECT_NE(std::string::npos, file.find("\xEF\xBF\xBD")) << r.Out;
    } else {
      EXPECT_EQ(path, file);
    }
    EXPECT_EQ("PC", json.at("name"));
  }
}
#endif

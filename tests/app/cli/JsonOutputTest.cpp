// The --json answers, byte for byte: the shapes are part of the program's
// interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/JsonOutput.h"

// The whole text is compared, so key order, the two-space indent and the absence of a final
// newline all count.
TEST(JsonOutput, ShowBytes) {
  // The path and its display text are equal here, so no file_bytes key is expected. In the second
  // case they differ: the byte FF shows as U+FFFD, and file_bytes gives the raw path in hex,
  // 2F746D702F for "/tmp/" and then FF.
  EXPECT_EQ(
      "{\n  \"file\": \"pc.si\",\n  \"name\": \"ПК \\\"1\\\"\",\n"
      "  \"description\": \"ред 1\\r\\n\\t;\",\n  \"hardware_bytes\": 96\n}",
      ShowJson("pc.si", "pc.si", "ПК \"1\"", "ред 1\r\n\t;", 96));
  // A name that is not UTF-8 carries its bytes.
  EXPECT_EQ(
      "{\n  \"file\": \"/tmp/\xEF\xBF\xBD\",\n  \"file_bytes\": \"2F746D702FFF\",\n"
      "  \"name\": \"\",\n  \"description\": \"\",\n  \"hardware_bytes\": 0\n}",
      ShowJson("/tmp/\xFF", "/tmp/\xEF\xBF\xBD", "", "", 0));
}

TEST(JsonOutput, CheckBytes) {
  CRecordVerdict same{"CPU", "Type", true, true, "24A", "24A"};
  // The machine side has its flag false and an empty text, and must come out as null, not as "".
  CRecordVerdict gone{"HDD", "SerialNumber", true, false, "C4F19A2", ""};
  // One differing record makes the overall match false, and differing lists its device, HDD, not
  // the record name.
  EXPECT_EQ(
      "{\n  \"match\": false,\n  \"differing\": [\n    \"HDD\"\n  ],\n  \"records\": [\n"
      "    {\n      \"device\": \"CPU\",\n      \"record\": \"Type\",\n      \"file\": \"24A\",\n"
      "      \"machine\": \"24A\",\n      \"match\": true\n    },\n"
      "    {\n      \"device\": \"HDD\",\n      \"record\": \"SerialNumber\",\n"
      "      \"file\": \"C4F19A2\",\n      \"machine\": null,\n      \"match\": false\n    }\n  "
      "],\n"
      "  \"causes\": [\n    {\n      \"device\": \"HDD\",\n      \"cause\": \"not-read\"\n    }\n"
      "  ],\n  \"unverified\": []\n}",
      CheckJson({same, gone}, {{"HDD", CauseNotRead}}));
  // With no records the answer is a match, and empty lists keep their keys as [].
  EXPECT_EQ(
      "{\n  \"match\": true,\n  \"differing\": [],\n  \"records\": [],\n  \"causes\": [],\n"
      "  \"unverified\": []\n}",
      CheckJson({}, {}));
}

TEST(JsonOutput, ProbeBytes) {
  // The machine part keeps its defaults, expected below as physical, with null for hypervisor and
  // platform.
  CMachineReport report;
  CDeviceReport device;
  device.Id = "HDD";
  device.Description = "Hard disk drive";
  // A repeated record stays where it came first, with its last value.
  device.Records = {{"SerialNumber", "1"}, {"Other", "x"}, {"SerialNumber", "2"}};
  // Name, Detail and Stability are written beside records in the device object; contradicted, not
  // set here, is expected as null.
  device.Source.Name = "libblkid";
  device.Source.Detail = "/dev/sda1";
  device.Source.Stability = ValueStable;
  report.Devices.push_back(device);
  EXPECT_EQ(
      "{\n  \"machine\": {\n    \"kind\": \"physical\",\n    \"hypervisor\": null,\n"
      "    \"platform\": null,\n    \"container\": false,\n    \"sources\": [],\n"
      "    \"unverified\": []\n  },\n  \"devices\": [\n    {\n      \"device\": \"HDD\",\n"
      "      \"description\": \"Hard disk drive\",\n      \"records\": {\n"
      "        \"SerialNumber\": \"2\",\n        \"Other\": \"x\"\n      },\n"
      "      \"source\": \"libblkid\",\n      \"detail\": \"/dev/sda1\",\n"
      "      \"stability\": \"stable\",\n      \"contradicted\": null\n    }\n  ]\n}",
      ProbeJson(report));
}

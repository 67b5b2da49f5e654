// CJsonText against the library's own dump: the same bytes at any depth.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "app/cli/JsonText.h"

namespace {

// Writes value as CJsonText does, member by member.
void Write(const nlohmann::ordered_json &value, CJsonText *json) {
  if (value.is_object()) {
    json->Open('{');
    for (const auto &member : value.items()) {
      json->Item();
      json->String(member.key());
      json->Raw(": ");
      Write(member.value(), json);
    }
    json->Close('}');
  } else if (value.is_array()) {
    json->Open('[');
    for (const auto &element : value) {
      json->Item();
      Write(element, json);
    }
    json->Close(']');
  } else if (value.is_string()) {
    json->String(value.get<std::string>());
  } else {
    json->Raw(value.dump());
  }
}

}  // namespace

TEST(JsonText, BytesOfTheLibrarysDumpAtAnyDepth) {
  // Deeper than any answer of the program's, with empty brackets and
  // texts that need escaping on the way.
  nlohmann::ordered_json deep = "leaf \"1\"\n\x01";
  for (int depth = 0; depth < 40; depth++) {
    nlohmann::ordered_json level = nlohmann::ordered_json::object();
    level["empty"] = depth % 2 ? nlohmann::ordered_json::array() : nlohmann::ordered_json::object();
    level["n"] = depth;
    level["inner"] = depth % 3 ? nlohmann::ordered_json::array({deep, nullptr, true}) : deep;
    deep = level;
  }
  CJsonText json(64);
  Write(deep, &json);
  EXPECT_EQ(0u, json.Depth());
  EXPECT_EQ(deep.dump(2), json.Text());
}

TEST(JsonText, KeysAndBytesThatAreNotUtf8) {
  CJsonText json(64);
  json.Open('{');
  json.Key("name");
  json.String(
      "a\xFF\xC0\xAF"
      "b");
  json.Key("list");
  json.Open('[');
  EXPECT_EQ(2u, json.Depth());
  json.Close(']');
  json.Close('}');
  EXPECT_EQ(
      "{\n  \"name\": \"a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
      "b\",\n  \"list\": []\n}",
      json.Text());
}

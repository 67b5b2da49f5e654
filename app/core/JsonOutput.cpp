/*
 * Builds the JSON texts that describe a configuration file, the probed machine and the comparison
 * of the two. Each public function fills an ordered object from its arguments and ends in Dump,
 * which fixes the layout for all three.
 */
#include "app/core/JsonOutput.h"

#include <nlohmann/json.hpp>

namespace {

// Keys stay in the order they are set: Type, Level, Revision read as sealed.
using Json = nlohmann::ordered_json;

std::string Dump(const Json &json) {
  // Indents by two spaces and keeps non-ASCII text as UTF-8. With the replace handler invalid
  // UTF-8 becomes U+FFFD, where the default handler would throw.
  return json.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string ShowJson(const std::string &fileUtf8, const std::string &nameUtf8,
                     const std::string &descriptionUtf8, uint32_t hardwareBytes) {
  Json json;
  json["file"] = fileUtf8;
  json["name"] = nameUtf8;
  json["description"] = descriptionUtf8;
  json["hardware_bytes"] = hardwareBytes;
  return Dump(json);
}

std::string ProbeJson(const CMachineReport &report) {
  Json devices = Json::array();
  for (const CDeviceReport &device : report.Devices) {
    Json records = Json::object();
    // A record name that repeats within a device keeps its first place and takes the last value.
    for (const auto &record : device.Records) records[record.first] = record.second;
    Json entry;
    entry["device"] = device.Id;
    entry["description"] = device.Description;
    entry["records"] = records;
    entry["source"] = device.Source.Name;
    entry["detail"] = device.Source.Detail;
    entry["stability"] = StabilityName(device.Source.Stability);
    devices.push_back(entry);
  }
  Json json;
  json["devices"] = devices;
  return Dump(json);
}

std::string CheckJson(const std::vector<CRecordVerdict> &verdicts) {
  Json records = Json::array();
  for (const CRecordVerdict &verdict : verdicts) {
    Json entry;
    entry["device"] = verdict.Device;
    entry["record"] = verdict.Record;
    // A value absent on one side is null, which keeps it apart from an empty string.
    entry["file"] = verdict.InFile ? Json(verdict.File) : Json(nullptr);
    entry["machine"] = verdict.OnMachine ? Json(verdict.Machine) : Json(nullptr);
    entry["match"] = verdict.Match();
    records.push_back(entry);
  }
  Json json;
  std::vector<std::string> differing = DifferingDevices(verdicts);
  // Derived from the same list as "differing", so the two keys cannot disagree.
  json["match"] = differing.empty();
  json["differing"] = differing;
  json["records"] = records;
  return Dump(json);
}

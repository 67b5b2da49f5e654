/*
 * Builds the JSON answers by driving a CJsonText in output order: open a bracket, write a key and
 * then exactly one value, close. Nothing is held as a tree, so the order of the calls is the order
 * of the members, and each Open needs its Close in the same function. The finished text is moved
 * out of the writer at the end. UnverifiedJson is shared by the probe and check forms and writes
 * into whatever object its caller has open.
 */
#include "app/cli/JsonOutput.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

#include "app/cli/JsonText.h"
#include "base/Hex.h"

std::string TextJson(const std::string &text, int qrVersion, size_t fileBytes) {
  // The 96 is room for the keys, numbers and layout. The size is only a reservation: a longer text
  // still comes out whole, at the price of a regrowth.
  CJsonText json(text.size() + 96);
  json.Open('{');
  json.Key("text");
  json.String(text);
  json.Key("qr_version");
  json.Raw(qrVersion > 0 ? std::to_string(qrVersion) : std::string("null"));
  json.Key("bytes");
  json.Raw(std::to_string(fileBytes));
  json.Close('}');
  // Text() returns a reference to the writer's member, so without the move the whole text would be
  // copied. The writer is not used afterwards.
  return std::move(json.Text());
}

namespace {

// Whether bytes are UTF-8 as the library judges it: what is not, it
// replaces.
bool IsUtf8(const std::string &bytes) {
  try {
    // dump's default error handler is strict: it throws type_error on a byte such as FF that
    // cannot be UTF-8. The dumped text itself is dropped.
    nlohmann::json(bytes).dump();
    return true;
  } catch (const nlohmann::json::type_error &) {
    return false;
  }
}

}  // namespace

std::string ShowJson(const std::string &path, const std::string &fileUtf8,
                     const std::string &nameUtf8, const std::string &descriptionUtf8,
                     uint32_t hardwareBytes) {
  // Three times the path leaves room for its hexadecimal form, two characters a byte, which is
  // written only for some paths.
  CJsonText json(3 * path.size() + fileUtf8.size() + nameUtf8.size() + descriptionUtf8.size() +
                 128);
  json.Open('{');
  json.Key("file");
  json.String(fileUtf8);
  // The raw path is tested, because fileUtf8 is already converted and would not show that bytes
  // were lost.
  if (!IsUtf8(path)) {
    json.Key("file_bytes");
    json.String(HexEncode(path));
  }
  json.Key("name");
  json.String(nameUtf8);
  json.Key("description");
  json.String(descriptionUtf8);
  json.Key("hardware_bytes");
  json.Raw(std::to_string(hardwareBytes));
  json.Close('}');
  return std::move(json.Text());
}

namespace {

// "unverified": each cause of the machine's, with what was read.
void UnverifiedJson(const CMachineKind &machine, CJsonText *json) {
  // The caller must have an object open, as this adds a member to it. With no causes the array
  // comes out as [].
  json->Key("unverified");
  json->Open('[');
  for (EUnverifiedCause cause : machine.Unverified) {
    json->Item();
    json->Open('{');
    json->Key("cause");
    json->String(UnverifiedCauseName(cause));
    json->Key("detail");
    json->String(UnverifiedCauseDetail(cause, machine.Layout));
    json->Close('}');
  }
  json->Close(']');
}

}  // namespace

std::string ProbeJson(const CMachineReport &report) {
  CJsonText json(1024);
  json.Open('{');
  const CMachineKind &machine = report.Machine;
  json.Key("machine");
  json.Open('{');
  json.Key("kind");
  json.String(MachineKindName(machine.Kind()));
  // Each key is paired with a pointer to its field, so that both get the same rule, null for an
  // empty text, without copying the strings.
  for (const auto &named : {std::make_pair("hypervisor", &machine.Hypervisor),
                            std::make_pair("platform", &machine.Platform)}) {
    json.Key(named.first);
    if (named.second->empty())
      json.Raw("null");
    else
      json.String(*named.second);
  }
  json.Key("container");
  json.Bool(machine.Container);
  json.Key("sources");
  json.Open('[');
  for (const auto &source : machine.Sources) {
    json.Item();
    json.Open('{');
    json.Key("source");
    json.String(source.first);
    json.Key("detail");
    json.String(source.second);
    json.Close('}');
  }
  json.Close(']');
  // This must come before the Close below, which ends the machine object; after it the member
  // would land beside "machine" instead of in it.
  UnverifiedJson(machine, &json);
  json.Close('}');
  json.Key("devices");
  json.Open('[');
  for (const CDeviceReport &device : report.Devices) {
    json.Item();
    json.Open('{');
    json.Key("device");
    json.String(device.Id);
    json.Key("description");
    json.String(device.Description);
    json.Key("records");
    json.Open('{');
    // An object names a key once: a repeated name stays where it came first,
    // with the value it came with last. A device has a handful of records.
    const auto &records = device.Records;
    // For records A=1, B=2, A=3: at i = 0 the later search sets last to 2 and writes A with 3; at
    // i = 1 B is written with 2; at i = 2 the earlier A is found and the record is skipped.
    for (size_t i = 0; i < records.size(); i++) {
      bool repeated = false;
      for (size_t j = 0; j < i && !repeated; j++) repeated = records[j].first == records[i].first;
      if (repeated) continue;
      size_t last = i;
      for (size_t j = i + 1; j < records.size(); j++)
        if (records[j].first == records[i].first) last = j;
      // The name goes through Item and String rather than Key, because Key writes its text
      // unescaped and a record's name is data.
      json.Item();
      json.String(records[i].first);
      json.Raw(": ");
      json.String(records[last].second);
    }
    json.Close('}');
    json.Key("source");
    json.String(device.Source.Name);
    json.Key("detail");
    json.String(device.Source.Detail);
    json.Key("stability");
    json.String(StabilityName(device.Source.Stability));
    json.Key("contradicted");
    // The member is present either way, so a script can test it for null. Both readings pass
    // through SerialText and so appear in the same form.
    if (!device.Source.Contradicted) {
      json.Raw("null");
    } else {
      json.Open('{');
      json.Key("source");
      json.String(device.Source.Name);
      json.Key("value");
      json.String(SerialText(device.Source.FileValue));
      json.Key("kernel_source");
      json.String(device.Source.KernelName);
      json.Key("kernel_value");
      json.String(SerialText(device.Source.KernelValue));
      json.Close('}');
    }
    json.Close('}');
  }
  json.Close(']');
  json.Close('}');
  return std::move(json.Text());
}

std::string CheckJson(const std::vector<CRecordVerdict> &verdicts,
                      const std::vector<CDeviceCause> &causes, const CMachineReport *report) {
  // The differing devices are those the causes name, in their order.
  // Room for every record's texts and its layout, so that the text of a
  // million records is not copied as it grows.
  size_t expected = 64;
  // Twice the name, because a device stands under both "differing" and "causes".
  for (const CDeviceCause &cause : causes) expected += 2 * cause.Device.size() + 64;
  for (const CRecordVerdict &verdict : verdicts)
    expected += verdict.Device.size() + verdict.Record.size() + verdict.File.size() +
                verdict.Machine.size() + 128;
  CJsonText json(expected);
  json.Open('{');
  json.Key("match");
  // The overall match is taken from causes, not from the verdicts, so both must come from the same
  // comparison; otherwise "match" could disagree with the records listed below it.
  json.Bool(causes.empty());
  json.Key("differing");
  json.Open('[');
  for (const CDeviceCause &cause : causes) {
    json.Item();
    json.String(cause.Device);
  }
  json.Close(']');
  json.Key("records");
  json.Open('[');
  for (const CRecordVerdict &verdict : verdicts) {
    json.Item();
    json.Open('{');
    json.Key("device");
    json.String(verdict.Device);
    json.Key("record");
    json.String(verdict.Record);
    json.Key("file");
    // The flag decides, not the text: a record present with an empty value gives "", and only a
    // missing one gives null. The machine's side works alike.
    if (verdict.InFile)
      json.String(verdict.File);
    else
      json.Raw("null");
    json.Key("machine");
    if (verdict.OnMachine)
      json.String(verdict.Machine);
    else
      json.Raw("null");
    json.Key("match");
    json.Bool(verdict.Match());
    json.Close('}');
  }
  json.Close(']');
  json.Key("causes");
  json.Open('[');
  for (const CDeviceCause &cause : causes) {
    json.Item();
    json.Open('{');
    json.Key("device");
    json.String(cause.Device);
    json.Key("cause");
    json.String(CauseName(cause.Cause));
    json.Close('}');
  }
  json.Close(']');
  // The conditional yields a temporary, a copy of the report's machine or a default one, which
  // lives until the call returns.
  UnverifiedJson(report != nullptr ? report->Machine : CMachineKind(), &json);
  json.Close('}');
  return std::move(json.Text());
}

#include "bench/BenchDocument.h"

#include <cstdio>

void BuildSIDocument(CSISection *root, size_t bytes, unsigned groups) {
  size_t written = 0;
  for (unsigned i = 0; written < bytes; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "Section%u", i);
    CSISection *parent = root;
    if (groups > 0) {
      char group[32];
      std::snprintf(group, sizeof group, "Group%u", i % groups);
      parent = root->AddSection(group);
    }
    CSISection *section = parent->AddSection(name);
    std::string plain = "value " + std::to_string(i * 7919u);
    std::string special = "a=b;c(" + std::to_string(i) + ")";
    std::string lines = "line one\r\nline two " + std::to_string(i);
    section->SetRecord("Name", plain.c_str());
    section->SetRecord("Formula", special.c_str());
    section->SetRecord("Notes", lines.c_str());
    // "{ name;\r\n" ... "\r\n}\r\n" plus the three records
    written += 14 + std::string(name).size() + 8 * 3 + 4 + 7 + 5 + plain.size() + special.size() +
               4 + lines.size();
  }
}

void BuildXmlDocument(const CSISection &root, pugi::xml_document *doc) {
  pugi::xml_node top = doc->append_child("doc");
  for (uint32_t i = 0; i < root.GetItemCount(); i++) {
    const CSISection *section = static_cast<const CSISection *>(root.GetItem(i));
    pugi::xml_node node = top.append_child("section");
    node.append_attribute("name") = section->NameRef().Get();
    for (uint32_t j = 0; j < section->GetItemCount(); j++) {
      const CSIRecord *record = static_cast<const CSIRecord *>(section->GetItem(j));
      pugi::xml_node child = node.append_child("record");
      child.append_attribute("name") = record->NameRef().Get();
      child.append_child(pugi::node_pcdata).set_value(record->ValueRef().Get());
    }
  }
}

void BuildFlatSIDocument(CSISection *root, unsigned records) {
  for (unsigned i = 0; i < records; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "Record%u", i);
    root->AppendRecord(name, ("value " + std::to_string(i * 7919u)).c_str());
  }
}

void BuildFlatXmlDocument(const CSISection &root, pugi::xml_document *doc) {
  pugi::xml_node top = doc->append_child("doc");
  for (uint32_t i = 0; i < root.GetItemCount(); i++) {
    const CSIRecord *record = static_cast<const CSIRecord *>(root.GetItem(i));
    pugi::xml_node child = top.append_child("record");
    child.append_attribute("name") = record->NameRef().Get();
    child.append_child(pugi::node_pcdata).set_value(record->ValueRef().Get());
  }
}

void BuildFallingSIDocument(CSISection *root, unsigned records) {
  for (unsigned i = records; i-- > 0;) {
    char name[32];
    std::snprintf(name, sizeof name, "Record%u", i);
    root->AppendRecord(name, ("value " + std::to_string(i * 7919u)).c_str());
  }
}

void BuildMachineFile(CSISection *root, size_t descriptionBytes, char c) {
  root->SetRecord("MachineName", "Bench");
  root->SetRecord("MachineDescr", std::string(descriptionBytes, c).c_str());
  // A device description of 96 bytes, sealed: 192 hexadecimal digits.
  std::string hardware;
  for (unsigned i = 0; i < 192; i++) hardware += "0123456789ABCDEF"[(i * 7 + 3) % 16];
  root->SetRecord("Hardware", hardware.c_str());
}

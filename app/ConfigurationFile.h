// Reading a hardware configuration file back, to show what it holds. The
// sealed block is never opened.
#ifndef VELMORA_APP_CONFIGURATIONFILE_H
#define VELMORA_APP_CONFIGURATIONFILE_H

#include <cstdint>
#include <string>

struct CConfigurationSummary {
  std::string Name;         // Windows-1251, as in the file
  std::string Description;  // Windows-1251, CR LF between lines
  uint32_t HardwareBytes = 0;
};

// True when bytes read to their end as SI text holding exactly the records
// MachineName, MachineDescr and Hardware, in this order, Hardware being
// upper-case hexadecimal of whole 8-byte blocks.
bool ReadConfigurationFile(const std::string &bytes, CConfigurationSummary *summary);

#endif

// Reading a hardware configuration file back, to show what it holds. The
// sealed block is never opened.
#ifndef VELMORA_APP_CORE_CONFIGURATIONFILE_H
#define VELMORA_APP_CORE_CONFIGURATIONFILE_H

#include <cstdint>
#include <string>

#include "base/Status.h"

struct CConfigurationSummary {
  std::string Name;         // Windows-1251, as in the file
  std::string Description;  // Windows-1251, CR LF between lines
  uint32_t HardwareBytes = 0;
};

// Success when bytes are exactly what the writer writes for the records
// MachineName, MachineDescr and Hardware, in this order, Hardware being
// non-empty upper-case hexadecimal of whole 8-byte blocks: the tree read
// from them writes back as the same bytes, the name holds no C0 control or
// DEL, and the description none but tabs and line breaks. Otherwise a corruption without a
// path, its reason (UTF-8) saying what is wrong. Hardware, when given, gets
// the sealed block's hexadecimal text.
CStatus ReadConfigurationFile(const std::string &bytes, CConfigurationSummary *summary,
                              std::string *hardware = nullptr);
// The same, taking the bytes over: they are released as soon as the reader
// has its own copy, so that a large file is held once at a time, not twice.
CStatus ReadConfigurationFile(std::string &&bytes, CConfigurationSummary *summary,
                              std::string *hardware = nullptr);

#endif

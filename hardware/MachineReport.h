// CMachineReport: what an inspection read and where each device's values
// came from. InspectMachine fills it from the very probes whose records it
// seals, so a report never disagrees with the sealed block.
#ifndef VELMORA_HARDWARE_MACHINEREPORT_H
#define VELMORA_HARDWARE_MACHINEREPORT_H

#include <string>
#include <utility>
#include <vector>

#include "platform/Platform.h"

struct CDeviceReport {
  std::string Id;           // the device's subsection, such as "HDD"
  std::string Description;  // such as "Hard disk drive"
  // The records sealed for the device, in order; none for an absent device.
  std::vector<std::pair<std::string, std::string>> Records;
  CValueSource Source;  // Stability is ValueAbsent when the device was not read
};

class CMachineReport {
 public:
  // One entry per probe of the device list, in its order, read or not.
  std::vector<CDeviceReport> Devices;
  // What kind of machine it is; a container also where a sealed value is
  // unstable, as an overlay's is.
  CMachineKind Machine;

  // True when a sealed value will not survive the container or file system
  // being recreated.
  bool HasUnstableValue() const;
  // True when a sealed value is a virtual machine's host processor, or a
  // processor seen through an emulator.
  bool HasHostDependentValue() const;
  bool HasEmulatedValue() const;
  // True when a sealed value could have been laid out by the user, or the
  // kernel contradicted the files it came from.
  bool HasUnverifiedValue() const;
};

// "stable", "unstable", "absent", "host-dependent", "emulated" or
// "unverified".
const char *StabilityName(EValueStability stability);

// "user-namespace", "uid-map-unreadable" or "dev-not-devtmpfs".
const char *UnverifiedCauseName(EUnverifiedCause cause);
// What the layout reading said of the cause, such as
// "/proc/self/uid_map: 0 1000 1" or "/dev: tmpfs".
std::string UnverifiedCauseDetail(EUnverifiedCause cause, const CLayoutReading &layout);

// A serial as the probe writes it: upper-case hexadecimal, no leading zeros.
std::string SerialText(uint32_t serial);

#endif

/*
 * Answers yes-or-no questions about a report and turns its enum values and serials into text. The
 * Has methods share one search over the Stability stored in each entry, so their answers can
 * change when DescribeMachine judges the entries.
 */
#include "hardware/MachineReport.h"

#include <cstdio>

namespace {

bool HasStability(const std::vector<CDeviceReport> &devices, EValueStability stability) {
  for (const CDeviceReport &device : devices)
    if (device.Source.Stability == stability) return true;
  return false;
}

}  // namespace

bool CMachineReport::HasUnstableValue() const { return HasStability(Devices, ValueUnstable); }

bool CMachineReport::HasHostDependentValue() const {
  return HasStability(Devices, ValueHostDependent);
}

bool CMachineReport::HasEmulatedValue() const { return HasStability(Devices, ValueEmulated); }

bool CMachineReport::HasUnverifiedValue() const { return HasStability(Devices, ValueUnverified); }

const char *StabilityName(EValueStability stability) {
  switch (stability) {
    case ValueStable: return "stable";
    case ValueUnstable: return "unstable";
    case ValueHostDependent: return "host-dependent";
    case ValueEmulated: return "emulated";
    case ValueUnverified: return "unverified";
    default: return "absent";
  }
}

// Any cause other than the two named falls to the /dev text, here and in UnverifiedCauseDetail, so
// a new cause needs a case in both.
const char *UnverifiedCauseName(EUnverifiedCause cause) {
  switch (cause) {
    case UnverifiedUserNamespace: return "user-namespace";
    case UnverifiedNoUidMap: return "uid-map-unreadable";
    default: return "dev-not-devtmpfs";
  }
}

std::string UnverifiedCauseDetail(EUnverifiedCause cause, const CLayoutReading &layout) {
  switch (cause) {
    case UnverifiedUserNamespace: return "/proc/self/uid_map: " + layout.UidMap;
    case UnverifiedNoUidMap: return "/proc/self/uid_map";
    // An unknown type of /dev is shown as "/dev: ?".
    default: return "/dev: " + (layout.DevType.empty() ? std::string("?") : layout.DevType);
  }
}

// Uses the same format as CHDDInfo::Probe, so equal serials give equal texts; zero gives "0".
std::string SerialText(uint32_t serial) {
  char text[12];
  std::snprintf(text, sizeof text, "%X", serial);
  return text;
}

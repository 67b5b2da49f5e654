#include "hardware/MachineReport.h"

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

const char *StabilityName(EValueStability stability) {
  switch (stability) {
    case ValueStable: return "stable";
    case ValueUnstable: return "unstable";
    case ValueHostDependent: return "host-dependent";
    case ValueEmulated: return "emulated";
    default: return "absent";
  }
}

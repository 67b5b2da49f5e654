#include "hardware/MachineReport.h"

bool CMachineReport::HasUnstableValue() const {
  for (const CDeviceReport &device : Devices)
    if (device.Source.Stability == ValueUnstable) return true;
  return false;
}

const char *StabilityName(EValueStability stability) {
  switch (stability) {
    case ValueStable: return "stable";
    case ValueUnstable: return "unstable";
    default: return "absent";
  }
}

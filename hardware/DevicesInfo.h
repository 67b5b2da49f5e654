// CDevicesInfo: owns one probe of every device kind, in a fixed order (the
// system volume, then the processor), and collects them into a section.
#ifndef VELMORA_HARDWARE_DEVICESINFO_H
#define VELMORA_HARDWARE_DEVICESINFO_H

#include "hardware/DeviceInfo.h"
#include "si/ObjArray.h"
#include "si/SISection.h"

class CDevicesInfo {
 public:
  CDevicesInfo();  // creates the probes
  virtual ~CDevicesInfo();

  // Replaces the contents of section with one subsection per probe that
  // succeeds, named by the probe's id; the section keeps its name.
  void Collect(CSISection *section);

  uint32_t GetCount() const { return m_Devices.GetCount(); }
  CDeviceInfo *GetDevice(uint32_t index) const { return m_Devices.GetAt(index); }

 protected:
  struct NoDevices {};
  // An empty list, for a derived list that brings probes of its own.
  explicit CDevicesInfo(NoDevices);

  virtual void CreateDevices();
  // Appends a probe the list then owns; one that cannot be added is
  // destroyed at once.
  void AddDevice(CDeviceInfo *device);

 private:
  void DeleteDevices();
  CDevicesInfo(const CDevicesInfo &);
  CDevicesInfo &operator=(const CDevicesInfo &);

  CObjArray<CDeviceInfo *> m_Devices;
};

#endif

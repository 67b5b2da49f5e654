#include "hardware/DevicesInfo.h"

#include "hardware/HDDInfo.h"
#include "hardware/ProcessorInfo.h"

CDevicesInfo::CDevicesInfo() : m_Devices(1) {
  // Runs this class's own CreateDevices, also in a derived class. A
  // constructor that throws runs no destructor: the devices made so far
  // are deleted here.
  try {
    CreateDevices();
  } catch (...) {
    DeleteDevices();
    throw;
  }
}

CDevicesInfo::CDevicesInfo(NoDevices) : m_Devices(1) {}

CDevicesInfo::~CDevicesInfo() { DeleteDevices(); }

void CDevicesInfo::DeleteDevices() {
  for (uint32_t i = 0; i < m_Devices.GetCount(); i++) delete m_Devices.GetAt(i);
  m_Devices.RemoveAll();
}

void CDevicesInfo::CreateDevices() {
  AddDevice(new CHDDInfo);
  AddDevice(new CProcessorInfo);
}

void CDevicesInfo::AddDevice(CDeviceInfo *device) {
  if (m_Devices.Add(device) < 0) delete device;
}

void CDevicesInfo::Collect(CSISection *section) {
  // Clear discards the name too; keep a copy to give it back.
  ULCharHolder name = section->GetName();
  section->Clear();
  section->SetName(name.Get());
  for (uint32_t i = 0; i < m_Devices.GetCount(); i++) {
    CDeviceInfo *device = m_Devices.GetAt(i);
    ULCharHolder id = device->GetId();
    CSISection *subsection = section->AddSection(id.Get());
    if (subsection->IsNull()) continue;
    if (!device->Inspect(subsection)) section->RemoveSection(subsection);
  }
}

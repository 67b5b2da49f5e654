#include "si/SIBase.h"

CSIBase::CSIBase() : m_Null(true) {}

CSIBase::CSIBase(const char *name) : m_Null(true) {
  if (name != nullptr && name[0] != '\0') {
    m_Name = name;
    m_Null = false;
  }
}

CSIBase::CSIBase(const char *name, size_t length)
    : m_Name(length > 0 ? name : nullptr, length), m_Null(!m_Name.IsSet()) {}

CSIBase::~CSIBase() {}

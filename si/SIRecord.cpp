#include "si/SIRecord.h"

CSIRecord::CSIRecord() {}

CSIRecord::CSIRecord(const char *name, const char *value) : CSIBase(name), m_Value(value) {}

CSIRecord::CSIRecord(const char *name, size_t nameLength, const char *value, size_t valueLength)
    : CSIBase(name, nameLength), m_Value(value, valueLength) {}

CSIRecord::CSIRecord(const CSIRecord &source) : CSIBase() { Assign(source); }

CSIRecord::~CSIRecord() {}

CSIRecord &CSIRecord::operator=(const CSIRecord &source) {
  Assign(source);
  return *this;
}

bool CSIRecord::SetValue(const char *value) {
  if (m_Null) return false;
  m_Value = value;
  return true;
}

bool CSIRecord::SetValue(const char *value, size_t length) {
  if (m_Null) return false;
  m_Value.Assign(value, length);
  return true;
}

bool CSIRecord::TakeValue(char *block) {
  if (m_Null) {
    delete[] block;
    return false;
  }
  m_Value.Take(block);
  return true;
}

void CSIRecord::Assign(const CSIRecord &source) {
  if (this == &source || this == &SINullRecord) return;
  if (source.m_Null) {
    m_Value = static_cast<const char *>(nullptr);
    m_Name = static_cast<const char *>(nullptr);
    m_Null = true;
    return;
  }
  m_Value = source.m_Value;
  m_Name = source.m_Name;
  m_Null = false;
}

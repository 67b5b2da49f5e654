#include "base/ULCharHolder.h"

#include <cstring>

ULCharHolder::ULCharHolder() : m_Text(nullptr) {}

ULCharHolder::ULCharHolder(const ULCharHolder &source)
    : m_Text(Copy(source.m_Text)) {}

ULCharHolder::ULCharHolder(const char *text) : m_Text(Copy(text)) {}

ULCharHolder::~ULCharHolder() { delete[] m_Text; }

ULCharHolder &ULCharHolder::operator=(const ULCharHolder &source) {
  return *this = source.m_Text;
}

ULCharHolder &ULCharHolder::operator=(const char *text) {
  if (text == m_Text) return *this;
  // A text inside our own block must be copied before that block goes.
  if (m_Text != nullptr && text != nullptr && text > m_Text &&
      text <= m_Text + std::strlen(m_Text)) {
    char *copy = Copy(text);
    delete[] m_Text;
    m_Text = copy;
    return *this;
  }
  delete[] m_Text;
  m_Text = nullptr;
  m_Text = Copy(text);
  return *this;
}

bool ULCharHolder::Equals(const char *text) const {
  if (text == nullptr || m_Text == nullptr) return text == m_Text;
  return std::strcmp(m_Text, text) == 0;
}

char *ULCharHolder::Copy(const char *text) {
  if (text == nullptr) return nullptr;
  size_t length = std::strlen(text);
  char *block = new char[length + 1];
  std::memcpy(block, text, length + 1);
  return block;
}

ULCharHolder ULCharHolder::Adopt(char *block) {
  ULCharHolder holder;
  holder.m_Text = block;
  return holder;
}

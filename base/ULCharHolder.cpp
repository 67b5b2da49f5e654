#include "base/ULCharHolder.h"

#include <cstring>

ULCharHolder::ULCharHolder() : m_Text(nullptr) {}

ULCharHolder::ULCharHolder(const ULCharHolder &source) : m_Text(nullptr) { Set(source.m_Text); }

ULCharHolder::ULCharHolder(const char *text) : m_Text(nullptr) { Set(text); }

ULCharHolder::ULCharHolder(const char *text, size_t length) : m_Text(nullptr) {
  if (text != nullptr) Set(text, length);
}

ULCharHolder::~ULCharHolder() { Release(); }

ULCharHolder &ULCharHolder::operator=(const ULCharHolder &source) { return *this = source.m_Text; }

ULCharHolder &ULCharHolder::operator=(const char *text) {
  if (text == m_Text) return *this;
  return Assign(text, text != nullptr ? std::strlen(text) : 0);
}

ULCharHolder &ULCharHolder::Assign(const char *text, size_t length) {
  if (text == nullptr) {
    Release();
    return *this;
  }
  // A text inside our own storage must be copied before that storage goes.
  if (m_Text != nullptr && text >= m_Text && text <= m_Text + std::strlen(m_Text)) {
    ULCharHolder copy;
    copy.Set(text, length);
    Release();
    Set(copy.m_Text, length);
    return *this;
  }
  Release();
  Set(text, length);
  return *this;
}

bool ULCharHolder::Equals(const char *text) const {
  if (text == nullptr || m_Text == nullptr) return text == m_Text;
  return std::strcmp(m_Text, text) == 0;
}

void ULCharHolder::Set(const char *text) {
  if (text != nullptr) Set(text, std::strlen(text));
}

void ULCharHolder::Set(const char *text, size_t length) {
  char *to = m_Inline;
  if (length >= kInline) to = new char[length + 1];
  std::memcpy(to, text, length);
  to[length] = '\0';
  m_Text = to;
}

void ULCharHolder::Release() {
  if (m_Text != m_Inline) delete[] m_Text;
  m_Text = nullptr;
}

void ULCharHolder::Take(char *block) {
  Release();
  m_Text = block;
}

ULCharHolder ULCharHolder::Adopt(char *block) {
  ULCharHolder holder;
  holder.m_Text = block;
  return holder;
}

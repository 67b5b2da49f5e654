// Sets or unsets an environment variable for the life of the object.
#ifndef VELMORA_TESTS_SUPPORT_SCOPEDENV_H
#define VELMORA_TESTS_SUPPORT_SCOPEDENV_H

#include <cstdlib>
#include <string>

#ifdef _WIN32
inline void setenv(const char *name, const char *value, int) { _putenv_s(name, value); }
inline void unsetenv(const char *name) { _putenv_s(name, ""); }
#endif

class ScopedEnv {
 public:
  ScopedEnv(const char *name, const char *value) : m_Name(name) {
    const char *old = std::getenv(name);
    m_HadValue = old != nullptr;
    if (m_HadValue) m_Old = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_HadValue)
      setenv(m_Name.c_str(), m_Old.c_str(), 1);
    else
      unsetenv(m_Name.c_str());
  }

 private:
  std::string m_Name;
  std::string m_Old;
  bool m_HadValue;
};

#endif

// A small tmpfs of its own for one test, to meet real file-system faults: a
// full disk and a read-only folder. Needs the right to mount (root); tests
// skip where it is missing.
#ifndef VELMORA_TESTS_SUPPORT_SCRATCHMOUNT_H
#define VELMORA_TESTS_SUPPORT_SCRATCHMOUNT_H

#include <sys/mount.h>

#include <string>

#include "tests/support/TempDir.h"

class ScratchMount {
 public:
  explicit ScratchMount(unsigned kilobytes) {
    std::string options = "size=" + std::to_string(kilobytes) + "k";
    m_Mounted = mount("tmpfs", m_Dir.Root().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~ScratchMount() {
    if (m_Mounted) umount2(m_Dir.Root().c_str(), MNT_DETACH);
  }
  bool Mounted() const { return m_Mounted; }
  bool MakeReadOnly() {
    return mount(nullptr, m_Dir.Root().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  std::string Path(const std::string &name) const { return m_Dir.Path(name); }
  unsigned Count() const { return m_Dir.Count(); }

 private:
  TempDir m_Dir;
  bool m_Mounted = false;
};

#endif

// A fresh folder for one test, removed with everything in it afterwards.
#ifndef VELMORA_TESTS_SUPPORT_TEMPDIR_H
#define VELMORA_TESTS_SUPPORT_TEMPDIR_H

#include <dirent.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class TempDir {
 public:
  TempDir() {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmora-test-XXXXXX";
    m_Root = mkdtemp(&pattern[0]) ? pattern : std::string();
  }
  ~TempDir() {
    nftw(m_Root.c_str(),
         [](const char *path, const struct stat *, int, struct FTW *) { return remove(path); },
         16, FTW_DEPTH | FTW_PHYS);
  }
  std::string Path(const std::string &name) const { return m_Root + "/" + name; }
  const std::string &Root() const { return m_Root; }
  // Entries in the folder, hidden ones included.
  unsigned Count() const {
    unsigned count = 0;
    if (DIR *dir = opendir(m_Root.c_str())) {
      while (struct dirent *entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") count++;
      closedir(dir);
    }
    return count;
  }

 private:
  std::string m_Root;
};

inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

#endif

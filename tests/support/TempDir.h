// A fresh folder for one test, removed with everything in it afterwards.
#ifndef VELMORA_TESTS_SUPPORT_TEMPDIR_H
#define VELMORA_TESTS_SUPPORT_TEMPDIR_H

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

// Ties a randomly named folder under the system's temporary directory to an object's lifetime: the
// constructor creates it and the destructor deletes the whole tree. The free functions move whole
// files byte for byte, so line endings such as CRLF survive.
class TempDir {
 public:
  TempDir() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100 && m_Root.empty(); attempt++) {
      std::filesystem::path candidate = base / ("velmora-test-" + std::to_string(random()));
      // False for a folder that already exists, so another run's folder is not adopted and a new
      // number is drawn.
      if (std::filesystem::create_directory(candidate, error)) m_Root = candidate.string();
    }
  }
  ~TempDir() {
    std::error_code error;
    // An empty root means no folder was created, so nothing is deleted.
    if (!m_Root.empty()) std::filesystem::remove_all(m_Root, error);
  }
  std::string Path(const std::string &name) const {
    return (std::filesystem::path(m_Root) / name).string();
  }
  const std::string &Root() const { return m_Root; }
  // Entries in the folder, hidden ones included.
  unsigned Count() const { return CountIn(m_Root); }
  // Not recursive: a subfolder counts as one entry, and a folder that can't be opened gives 0.
  static unsigned CountIn(const std::string &folder) {
    unsigned count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
      count++;
    return count;
  }

 private:
  std::string m_Root;
};

// A file that can't be opened reads as an empty string.
inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteFile(const std::string &path, const std::string &bytes) {
  // The temporary stream closes when this statement ends, so the bytes are flushed before the
  // caller goes on.
  std::ofstream(path, std::ios::binary) << bytes;
}

#endif

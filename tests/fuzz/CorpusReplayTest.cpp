// Replays the fuzzers' seed corpus and every kept regression case through
// the fuzzers' properties, in the ordinary test run.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzCheck.h"

namespace {

std::vector<std::string> FilesIn(const std::string &folder) {
  std::vector<std::string> files;
  if (DIR *dir = opendir(folder.c_str())) {
    while (struct dirent *entry = readdir(dir))
      if (entry->d_name[0] != '.') files.push_back(folder + "/" + entry->d_name);
    closedir(dir);
  }
  return files;
}

std::string Bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

TEST(FuzzCorpus, SIReader) {
  std::vector<std::string> files = FilesIn(VELMORA_FUZZ_DIR "/corpus/si_reader");
  for (const std::string &f : FilesIn(VELMORA_FUZZ_DIR "/regressions/si_reader")) files.push_back(f);
  ASSERT_FALSE(files.empty());
  for (const std::string &file : files) {
    SCOPED_TRACE(file);
    std::string bytes = Bytes(file);
    CheckSIRoundTrip(bytes.data(), bytes.size());
  }
}

TEST(FuzzCorpus, ConfigurationFile) {
  std::vector<std::string> files = FilesIn(VELMORA_FUZZ_DIR "/corpus/configuration");
  for (const std::string &f : FilesIn(VELMORA_FUZZ_DIR "/regressions/configuration")) files.push_back(f);
  ASSERT_FALSE(files.empty());
  for (const std::string &file : files) {
    SCOPED_TRACE(file);
    std::string bytes = Bytes(file);
    CheckConfigurationFile(bytes.data(), bytes.size());
  }
}

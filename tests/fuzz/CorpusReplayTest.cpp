// Replays the fuzzers' seed corpus and every kept regression case through
// the fuzzers' properties, in the ordinary test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/fuzz/FuzzCheck.h"
#include "tests/support/TempDir.h"

namespace {

// Runs check on every file of corpus/<target> and regressions/<target>.
void Replay(const std::string &target, void (*check)(const char *, size_t)) {
  int files = 0;
  for (const char *kind : {"corpus", "regressions"}) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(VELMORA_FUZZ_DIR) / kind / target;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      if (it->path().filename().string()[0] == '.') continue;
      SCOPED_TRACE(it->path().string());
      std::string bytes = ReadFile(it->path().string());
      check(bytes.data(), bytes.size());
      files++;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace

TEST(FuzzCorpus, SIReader) { Replay("si_reader", CheckSIRoundTrip); }

TEST(FuzzCorpus, ConfigurationFile) { Replay("configuration", CheckConfigurationFile); }

TEST(FuzzCorpus, TextForm) { Replay("text_form", CheckTextForm); }

// Helpers shared by the tests that turn sections into SI text and back.
#ifndef VELMORA_TESTS_SUPPORT_SITEXT_H
#define VELMORA_TESTS_SUPPORT_SITEXT_H

#include <gtest/gtest.h>

#include <string>

#include "tests/support/SITree.h"

// Reads text into section; returns Read's result. Read always leaves the
// stream at its end.
inline bool ReadText(const std::string &text, CSISection *section, int bufferSize = 4096) {
  bool atEnd = false;
  bool result = ReadTextTo(text, section, bufferSize, &atEnd);
  EXPECT_TRUE(atEnd);
  return result;
}

#endif

/*
 * Holds the properties that arbitrary bytes must satisfy: what the readers accept must survive
 * being written and read again. Each check starts from raw input, and input that is refused is
 * mostly no failure. The text form check passes its decoded file on to the configuration check, so
 * one input can exercise both.
 */
#include "tests/fuzz/FuzzCheck.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/core/ConfigurationFile.h"
#include "app/core/TextForm.h"
#include "tests/support/SITree.h"

namespace {

[[noreturn]] void Fail(const char *what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

// The result may be false for malformed text, but the reader must reach the end of the text either
// way.
bool Read(const std::string &text, CSISection *section, int bufferSize) {
  bool atEnd = false;
  bool result = ReadTextTo(text, section, bufferSize, &atEnd);
  if (!atEnd) Fail("Read stopped before the end of the text");
  return result;
}

}  // namespace

void CheckSIRoundTrip(const char *data, size_t size) {
  std::string input(data, size);
  CSISection first;
  // The result is ignored on purpose: whatever tree came out of the bytes, even from a failed
  // read, must survive the round trip.
  Read(input, &first, 16);  // a small buffer exercises its growth
  std::string written = WriteText(&first);
  CSISection second;
  if (!Read(written, &second, 4096)) Fail("written text does not read");
  std::string why;
  if (!SameTree(first, second, &why)) Fail(("round trip changed the tree: " + why).c_str());
  if (WriteText(&second) != written) Fail("second writing differs");
}

void CheckConfigurationFile(const char *data, size_t size) {
  CConfigurationSummary summary;
  if (!ReadConfigurationFile(std::string(data, size), &summary).IsOk()) return;
  if (summary.HardwareBytes % 8 != 0) Fail("sealed block of partial blocks accepted");
  CSISection file;
  file.SetRecord("MachineName", summary.Name.c_str());
  file.SetRecord("MachineDescr", summary.Description.c_str());
  // The summary keeps only the size of the sealed block, so filler digits take its place, two for
  // each byte: 8 bytes become 16 letters A.
  file.SetRecord("Hardware", std::string(summary.HardwareBytes * 2, 'A').c_str());
  CConfigurationSummary again;
  if (!ReadConfigurationFile(WriteText(&file), &again).IsOk()) Fail("rewritten file does not read");
  if (again.Name != summary.Name || again.Description != summary.Description ||
      again.HardwareBytes != summary.HardwareBytes)
    Fail("rewritten file reads differently");
}

void CheckTextForm(const char *data, size_t size) {
  std::string input(data, size), file;
  if (DecodeTextForm(input, &file).IsOk()) {
    std::string text = EncodeTextForm(file);
    // The search allows other text around the form. Input with a # is left out of this comparison,
    // as the address form need not contain the program's text.
    if (input.find('#') == std::string::npos && input.find(text) == std::string::npos)
      Fail("a text form other than the program's was taken");
    std::string again;
    if (!DecodeTextForm(text, &again).IsOk() || again != file) Fail("text form does not read back");
    CheckConfigurationFile(file.data(), file.size());
  } else if (!file.empty()) {
    Fail("a refused text left bytes behind");
  }
  std::string back;
  if (!DecodeTextForm(EncodeTextForm(input), &back).IsOk() || back != input)
    Fail("the bytes do not come back from their text form");
}

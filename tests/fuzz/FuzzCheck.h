// The properties the fuzzers check, shared with the test that replays the
// corpus and the kept regression cases. A broken property aborts.
#ifndef VELMORA_TESTS_FUZZ_FUZZCHECK_H
#define VELMORA_TESTS_FUZZ_FUZZCHECK_H

#include <cstddef>

// Reads the bytes into a section, writes it, reads that back and compares.
void CheckSIRoundTrip(const char *data, size_t size);

// Reads the bytes as a hardware configuration file; one that reads is
// written again from its summary and must read to the same summary.
void CheckConfigurationFile(const char *data, size_t size);

// Decodes the bytes as a text form (or its address form); a text that
// decodes must be the one the program writes for its file, and that file
// goes through CheckConfigurationFile. The bytes themselves, as a file,
// must come back from their own text form.
void CheckTextForm(const char *data, size_t size);

#endif

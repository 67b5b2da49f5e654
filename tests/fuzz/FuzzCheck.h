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

#endif

// Throughput of the SI writer and reader, the seal and HexEncode, each
// beside a peer measured on the same data in the same run. Arguments are the
// data size in bytes.
#include <benchmark/benchmark.h>
#include <cryptopp/rc2.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/BasicStream.h"
#include "bench/BenchDocument.h"
#include "hardware/Seal.h"
#include "hardware/VelMachineInfo.h"
#include "si/SITextParser.h"

namespace {

const char kBenchKey[] = "BenchKey1234567";  // a key for measuring only

struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void *data, size_t size) override {
    text.append(static_cast<const char *>(data), size);
  }
};

std::string SIText(CSISection *root) {
  CBasicStream stream(4096, nullptr);
  WriteSIText(root, &stream);
  return std::string(reinterpret_cast<char *>(stream.GetBuffer()), stream.GetSize());
}

void SIWrite(benchmark::State &state) {
  CSISection root;
  BuildSIDocument(&root, state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    CBasicStream stream(4096, nullptr);
    WriteSIText(&root, &stream);
    bytes += stream.GetSize();
    benchmark::DoNotOptimize(stream.GetBuffer());
  }
  state.SetBytesProcessed(bytes);
}

void PugiSave(benchmark::State &state) {
  CSISection root;
  BuildSIDocument(&root, state.range(0));
  pugi::xml_document doc;
  BuildXmlDocument(root, &doc);
  size_t bytes = 0;
  for (auto _ : state) {
    StringWriter writer;
    doc.save(writer, "", pugi::format_raw);
    bytes += writer.text.size();
    benchmark::DoNotOptimize(writer.text.data());
  }
  state.SetBytesProcessed(bytes);
}

// Reads the text of root back, timed; the result must have root's children.
void ReadLoop(benchmark::State &state, CSISection *root) {
  std::string text = SIText(root);
  CBasicStream stream(static_cast<uint32_t>(text.size()), nullptr);
  stream.Write(text.data(), static_cast<uint32_t>(text.size()));
  for (auto _ : state) {
    stream.Rewind();
    CSISection back;
    if (!ReadSIText(&stream, &back) || back.GetItemCount() != root->GetItemCount())
      state.SkipWithError("text did not read");
    benchmark::DoNotOptimize(back.GetItemCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

// Parses doc's raw XML, timed.
void ParseLoop(benchmark::State &state, const pugi::xml_document &doc) {
  StringWriter writer;
  doc.save(writer, "", pugi::format_raw);
  for (auto _ : state) {
    pugi::xml_document back;
    if (!back.load_buffer(writer.text.data(), writer.text.size()))
      state.SkipWithError("xml did not parse");
    benchmark::DoNotOptimize(back.first_child());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * writer.text.size());
}

void ReadBench(benchmark::State &state, unsigned groups) {
  CSISection root;
  BuildSIDocument(&root, state.range(0), groups);
  ReadLoop(state, &root);
}

// A flat document: every section at the top level, as written.
void SIRead(benchmark::State &state) { ReadBench(state, 0); }
// The same sections in 128 groups: the reader's own cost, without the long
// linear searches of a section with thousands of children.
void SIReadGrouped(benchmark::State &state) { ReadBench(state, 128); }

void PugiParse(benchmark::State &state) {
  CSISection root;
  BuildSIDocument(&root, state.range(0));
  pugi::xml_document doc;
  BuildXmlDocument(root, &doc);
  ParseLoop(state, doc);
}

// A flat document of distinct records, the argument their number: read
// beside pugixml parsing the same tree as XML, so the ratio is of documents
// per second; 10000 and 100000 show how reading grows with the entries.
void SIReadFlat(benchmark::State &state) {
  CSISection root;
  BuildFlatSIDocument(&root, static_cast<unsigned>(state.range(0)));
  ReadLoop(state, &root);
}

// The same records with falling names: each new name is looked up among
// all before it, which must not make reading quadratic.
void SIReadFalling(benchmark::State &state) {
  CSISection root;
  BuildFallingSIDocument(&root, static_cast<unsigned>(state.range(0)));
  ReadLoop(state, &root);
}

// A hardware configuration file, the argument its description's size: 64
// is a real file's (about 300 bytes in all), 16 MiB the largest the program
// writes. The description is plain text, or every byte escaped (';').
void SIReadMachineFile(benchmark::State &state) {
  CSISection root;
  BuildMachineFile(&root, static_cast<size_t>(state.range(0)), 'd');
  ReadLoop(state, &root);
}

void SIReadEscapedMachineFile(benchmark::State &state) {
  CSISection root;
  BuildMachineFile(&root, static_cast<size_t>(state.range(0)), ';');
  ReadLoop(state, &root);
}

void PugiParseFlat(benchmark::State &state) {
  CSISection root;
  BuildFlatSIDocument(&root, static_cast<unsigned>(state.range(0)));
  pugi::xml_document doc;
  BuildFlatXmlDocument(root, &doc);
  ParseLoop(state, doc);
}

// A description of about the given size: one record.
void DescriptionMachine(CVelMachineInfo *info, size_t bytes) {
  CSISection machine;
  machine.SetRecord("Description", std::string(bytes, 'd').c_str());
  info->SetInfo(&machine);
}

void Seal(benchmark::State &state) {
  setenv("HARDWARE_SEAL_KEY", kBenchKey, 1);
  CVelMachineInfo info;
  DescriptionMachine(&info, state.range(0));
  CBasicStream stream(4096, nullptr);
  for (auto _ : state) {
    if (!SealHardware(&info, &stream, 0)) state.SkipWithError("seal failed");
    benchmark::DoNotOptimize(stream.GetBuffer());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void RC2Loop(benchmark::State &state) {
  CryptoPP::byte key[16] = {};
  for (int i = 0; i < 15; i++) key[i] = kBenchKey[i];
  std::vector<CryptoPP::byte> data(state.range(0) / 8 * 8 + 8, 'd');
  for (auto _ : state) {
    CryptoPP::RC2Encryption cipher(key, 16, 1024);
    for (size_t i = 0; i < data.size(); i += 8) cipher.ProcessBlock(&data[i]);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void Hex(benchmark::State &state) {
  std::vector<unsigned char> data(state.range(0));
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<unsigned char>(i * 31);
  for (auto _ : state) {
    ULCharHolder hex = HexEncode(data.data(), static_cast<uint32_t>(data.size()));
    benchmark::DoNotOptimize(hex.Get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * data.size());
}

void HexLoop(benchmark::State &state) {
  std::vector<unsigned char> data(state.range(0));
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<unsigned char>(i * 31);
  static const char kDigits[] = "0123456789ABCDEF";
  for (auto _ : state) {
    std::string hex(data.size() * 2, '\0');
    for (size_t i = 0; i < data.size(); i++) {
      hex[2 * i] = kDigits[data[i] >> 4];
      hex[2 * i + 1] = kDigits[data[i] & 0xF];
    }
    benchmark::DoNotOptimize(hex.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * data.size());
}

}  // namespace

// 1 KiB shows that each runs; 1 MiB is the measured size.
#define SIZES ->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond)
BENCHMARK(SIWrite) SIZES;
BENCHMARK(PugiSave) SIZES;
BENCHMARK(SIRead) SIZES;
BENCHMARK(SIReadGrouped) SIZES;
BENCHMARK(PugiParse) SIZES;
// Record counts; 1024 is the tiny run of the tests.
BENCHMARK(SIReadFlat)->Arg(1024)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(PugiParseFlat)->Arg(1024)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SIReadFalling)->Arg(1024)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
// Description sizes; 1024 is the tiny run of the tests.
#define DESCRIPTIONS ->Arg(64)->Arg(1024)->Arg(16 << 20)->Unit(benchmark::kMicrosecond)
BENCHMARK(SIReadMachineFile) DESCRIPTIONS;
BENCHMARK(SIReadEscapedMachineFile) DESCRIPTIONS;
BENCHMARK(Seal) SIZES;
BENCHMARK(RC2Loop) SIZES;
BENCHMARK(Hex) SIZES;
BENCHMARK(HexLoop) SIZES;

BENCHMARK_MAIN();

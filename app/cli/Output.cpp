/*
 * Routes finished bytes to a stream or a file, and the success line after them; both functions put
 * the same target to StreamDescriptor, so the two choices agree.
 */
#include "app/cli/Output.h"

#include <cstdint>
#include <new>

#include "app/cli/Terminal.h"
#include "platform/Platform.h"
#include "si/SIParser.h"

CStatus WriteOutput(const std::string &target, const std::string &bytes) {
  // The writes below take a 32-bit size, so a longer buffer must stop before the cast cuts it
  // short.
  if (bytes.size() >= UINT32_MAX) throw std::bad_alloc();
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  int stream = CPlatform::Current()->StreamDescriptor(target.c_str());
  if (stream >= 0)
    return CPlatform::Current()->WriteStream(stream, target.c_str(), bytes.data(), size);
  CStatus status;
  ReplaceFile(target.c_str(), &status, [&](CWritableFile *file) {
    uint32_t written = 0;
    return file->Write(bytes.data(), size, &written);
  });
  return status;
}

void ReportWritten(CTerminal &terminal, const std::string &target, const std::string &line) {
  if (CPlatform::Current()->StreamDescriptor(target.c_str()) >= 0) {
    terminal.Err(line);
  } else {
    terminal.Out(line);
    terminal.SetWrittenMessage(line);
  }
}

#include "tests/fuzz/FuzzCheck.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ConfigurationFile.h"
#include "base/BasicStream.h"
#include "si/SISection.h"
#include "si/SITextParser.h"

namespace {

[[noreturn]] void Fail(const char *what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

bool Read(const std::string &text, CSISection *section, int bufferSize) {
  CBasicStream stream(text.empty() ? 1 : static_cast<uint32_t>(text.size()), nullptr);
  stream.Write(text.data(), static_cast<uint32_t>(text.size()));
  stream.Rewind();
  CSITextParser parser(&stream, bufferSize);
  bool result = parser.Read(section);
  if (!stream.AtEnd()) Fail("Read stopped before the end of the text");
  return result;
}

std::string Write(CSISection *section) {
  CBasicStream stream(4096, nullptr);
  CSITextParser parser(&stream, 4096);
  parser.Write(section);
  return std::string(reinterpret_cast<const char *>(stream.GetBuffer()), stream.GetSize());
}

std::string Text(const ULCharHolder &holder) { return holder.IsSet() ? holder.Get() : ""; }

bool Same(const CSISection &a, const CSISection &b) {
  if (a.GetItemCount() != b.GetItemCount()) return false;
  for (uint32_t i = 0; i < a.GetItemCount(); i++) {
    const CSIBase *x = a.GetItem(i), *y = b.GetItem(i);
    if (x->GetType() != y->GetType() || Text(x->NameRef()) != Text(y->NameRef())) return false;
    if (x->GetType() == CSIBase::TypeRecord) {
      if (Text(static_cast<const CSIRecord *>(x)->ValueRef()) !=
          Text(static_cast<const CSIRecord *>(y)->ValueRef()))
        return false;
    } else if (!Same(*static_cast<const CSISection *>(x), *static_cast<const CSISection *>(y))) {
      return false;
    }
  }
  return true;
}

}  // namespace

void CheckSIRoundTrip(const char *data, size_t size) {
  std::string input(data, size);
  CSISection first;
  Read(input, &first, 16);  // a small buffer exercises its growth
  std::string written = Write(&first);
  CSISection second;
  if (!Read(written, &second, 4096)) Fail("written text does not read");
  if (!Same(first, second)) Fail("round trip changed the tree");
  if (Write(&second) != written) Fail("second writing differs");
}

void CheckConfigurationFile(const char *data, size_t size) {
  CConfigurationSummary summary;
  if (!ReadConfigurationFile(std::string(data, size), &summary)) return;
  if (summary.HardwareBytes % 8 != 0) Fail("sealed block of partial blocks accepted");
  CSISection file;
  file.SetRecord("MachineName", summary.Name.c_str());
  file.SetRecord("MachineDescr", summary.Description.c_str());
  file.SetRecord("Hardware", std::string(summary.HardwareBytes * 2, 'A').c_str());
  CConfigurationSummary again;
  if (!ReadConfigurationFile(Write(&file), &again)) Fail("rewritten file does not read");
  if (again.Name != summary.Name || again.Description != summary.Description ||
      again.HardwareBytes != summary.HardwareBytes)
    Fail("rewritten file reads differently");
}

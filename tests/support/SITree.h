// SI text helpers free of any test framework, shared by the tests and the
// fuzzers' property checks.
#ifndef VELMORA_TESTS_SUPPORT_SITREE_H
#define VELMORA_TESTS_SUPPORT_SITREE_H

#include <string>

#include "base/BasicStream.h"
#include "si/SISection.h"
#include "si/SITextParser.h"

// The SI text of section's children.
inline std::string WriteText(CSISection *section) {
  CBasicStream stream(4096, nullptr);
  CSITextParser parser(&stream, 4096);
  parser.Write(section);
  return std::string(reinterpret_cast<const char *>(stream.GetBuffer()),
                     stream.GetSize());
}

// Reads text into section with a parser of the given buffer size; returns
// Read's result and tells whether the stream was left at its end.
inline bool ReadTextTo(const std::string &text, CSISection *section, int bufferSize,
                       bool *atEnd) {
  CBasicStream stream(text.empty() ? 1 : static_cast<uint32_t>(text.size()), nullptr);
  stream.Write(text.data(), static_cast<uint32_t>(text.size()));
  stream.Rewind();
  CSITextParser parser(&stream, bufferSize);
  bool result = parser.Read(section);
  *atEnd = stream.AtEnd();
  return result;
}

// True when both trees hold the same children, names, values and nesting;
// an unset value counts as empty, as the text cannot tell them apart.
inline bool SameTree(const CSISection &a, const CSISection &b, std::string *why) {
  if (a.GetItemCount() != b.GetItemCount()) {
    *why = "child count differs";
    return false;
  }
  for (uint32_t i = 0; i < a.GetItemCount(); i++) {
    const CSIBase *x = a.GetItem(i);
    const CSIBase *y = b.GetItem(i);
    const char *xn = x->NameRef().Get(), *yn = y->NameRef().Get();
    if (x->GetType() != y->GetType() || std::string(xn ? xn : "") != (yn ? yn : "")) {
      *why = std::string("child ") + std::to_string(i) + " differs";
      return false;
    }
    if (x->GetType() == CSIBase::TypeRecord) {
      const char *xv = static_cast<const CSIRecord *>(x)->ValueRef().Get();
      const char *yv = static_cast<const CSIRecord *>(y)->ValueRef().Get();
      if (std::string(xv ? xv : "") != (yv ? yv : "")) {
        *why = std::string("value of ") + (xn ? xn : "") + " differs";
        return false;
      }
    } else if (!SameTree(*static_cast<const CSISection *>(x),
                         *static_cast<const CSISection *>(y), why)) {
      return false;
    }
  }
  return true;
}

#endif

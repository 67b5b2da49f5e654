// SI text helpers free of any test framework, shared by the tests and the
// fuzzers' property checks.
#ifndef VELMORA_TESTS_SUPPORT_SITREE_H
#define VELMORA_TESTS_SUPPORT_SITREE_H

#include <string>
#include <vector>

#include "base/BasicStream.h"
#include "si/SISection.h"
#include "si/SITextParser.h"

// The SI text of section's children.
inline std::string WriteText(CSISection *section) {
  CBasicStream stream(4096, nullptr);
  WriteSIText(section, &stream);
  return std::string(reinterpret_cast<const char *>(stream.GetBuffer()), stream.GetSize());
}

// Reads text into section with a parser of the given buffer size; returns
// Read's result and tells whether the stream was left at its end.
inline bool ReadTextTo(const std::string &text, CSISection *section, int bufferSize, bool *atEnd) {
  CBasicStream stream(text.empty() ? 1 : static_cast<uint32_t>(text.size()), nullptr);
  stream.Write(text.data(), static_cast<uint32_t>(text.size()));
  stream.Rewind();
  bool result = ReadSIText(&stream, section, bufferSize);
  *atEnd = stream.AtEnd();
  return result;
}

// True when both trees hold the same children, names, values and nesting;
// an unset value counts as empty, as the text cannot tell them apart. Walks
// with a heap stack, so trees of any depth compare.
inline bool SameTree(const CSISection &a, const CSISection &b, std::string *why) {
  struct Frame {
    const CSISection *a, *b;
    uint32_t next;
  };
  std::vector<Frame> path(1, Frame{&a, &b, 0});
  while (!path.empty()) {
    Frame &top = path.back();
    const CSISection *sa = top.a, *sb = top.b;
    std::string where = " at depth " + std::to_string(path.size() - 1);
    if (sa->GetItemCount() != sb->GetItemCount()) {
      *why = "child count differs" + where;
      return false;
    }
    if (top.next == sa->GetItemCount()) {
      path.pop_back();
      continue;
    }
    uint32_t i = top.next++;
    const CSIBase *x = sa->GetItem(i);
    const CSIBase *y = sb->GetItem(i);
    const char *xn = x->NameRef().Get(), *yn = y->NameRef().Get();
    if (x->GetType() != y->GetType() || std::string(xn ? xn : "") != (yn ? yn : "")) {
      *why = "child " + std::to_string(i) + " differs" + where;
      return false;
    }
    if (x->GetType() == CSIBase::TypeRecord) {
      const char *xv = static_cast<const CSIRecord *>(x)->ValueRef().Get();
      const char *yv = static_cast<const CSIRecord *>(y)->ValueRef().Get();
      if (std::string(xv ? xv : "") != (yv ? yv : "")) {
        *why = std::string("value of ") + (xn ? xn : "") + " differs" + where;
        return false;
      }
    } else {
      path.push_back(
          Frame{static_cast<const CSISection *>(x), static_cast<const CSISection *>(y), 0});
    }
  }
  return true;
}

// The value of section's record name; "<missing>" without such a record,
// "<unset>" for a record without a value.
inline std::string Value(const CSISection &section, const char *name) {
  const CSIRecord *record = section.GetRecord(name);
  if (record->IsNull()) return "<missing>";
  const char *value = record->ValueRef().Get();
  return value ? value : "<unset>";
}

// The tree in a short notation: records as name=value, sections as
// name{...}, siblings separated by commas.
inline std::string DescribeTree(const CSISection &root) {
  struct Frame {
    const CSISection *section;
    uint32_t next;
  };
  std::string out;
  std::vector<Frame> path(1, Frame{&root, 0});
  while (!path.empty()) {
    Frame &top = path.back();
    if (top.next == top.section->GetItemCount()) {
      path.pop_back();
      if (!path.empty()) out += "}";
      continue;
    }
    if (top.next > 0) out += ",";
    const CSIBase *item = top.section->GetItem(top.next++);
    const char *name = item->NameRef().Get();
    out += name ? name : "";
    if (item->GetType() == CSIBase::TypeRecord) {
      const char *value = static_cast<const CSIRecord *>(item)->ValueRef().Get();
      out += std::string("=") + (value ? value : "");
    } else {
      out += "{";
      path.push_back(Frame{static_cast<const CSISection *>(item), 0});
    }
  }
  return out;
}

#endif

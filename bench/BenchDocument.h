// The benchmark document: many small sections of a few records, some values
// with characters the SI text escapes and with CR LF, built both as an SI
// section and as the same tree in pugixml.
#ifndef VELMORA_BENCH_BENCHDOCUMENT_H
#define VELMORA_BENCH_BENCHDOCUMENT_H

#include <pugixml.hpp>

#include <cstddef>
#include <string>

#include "si/SISection.h"

// Fills root until its SI text is about bytes long. With groups > 0 the
// small sections are spread over that many enclosing sections, so that no
// section has many children to search.
void BuildSIDocument(CSISection *root, size_t bytes, unsigned groups = 0);
// The same tree: <doc><section name=".."><record name="..">value</record>...
void BuildXmlDocument(const CSISection &root, pugi::xml_document *doc);

// A flat document: records distinct records straight in root.
void BuildFlatSIDocument(CSISection *root, unsigned records);
// The same tree: <doc><record name="..">value</record>...
void BuildFlatXmlDocument(const CSISection &root, pugi::xml_document *doc);

#endif

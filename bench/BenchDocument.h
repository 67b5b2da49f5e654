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

// A flat document whose names fall (Record99999 first): every new name is
// out of order, so each is looked up among all the records before it.
void BuildFallingSIDocument(CSISection *root, unsigned records);

// A hardware configuration file as the program writes it: MachineName,
// MachineDescr (descriptionBytes of description, each byte c) and a sealed
// Hardware of the usual size. With a description of 64 bytes the file is
// about 300 bytes, as a real one is.
void BuildMachineFile(CSISection *root, size_t descriptionBytes, char c);

#endif

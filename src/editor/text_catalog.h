#pragma once

// The text catalog: the templates that turn editor items into plain text or markup when they
// are copied. A built-in default gives the items' characters followed by their expression
// code; a catalog file next to the program can replace any template.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/forward.h"
#include "editor/text_style.h"
#include "framework/owned.h"

namespace qv {

class oIStream;

// Block 0 holds the structure templates by column, block 1 the character map of text in no
// catalog style, blocks 2.. the maps of catalog styles 0..16.
constexpr size_t CATALOG_BLOCKS = 19;
constexpr size_t CATALOG_STYLES = 40;
constexpr size_t CATALOG_ENTRIES = 256;
constexpr size_t CATALOG_STYLE_BLOCKS = CATALOG_BLOCKS - 2;
// Columns of block 0 with a meaning of their own.
constexpr size_t CATALOG_LINE_BREAK = 119;
constexpr size_t CATALOG_DOCUMENT = 127;
// The catalog file, read from the program folder before each copy.
constexpr char CATALOG_FILE_NAME[] = "PellText.cat";

struct TextCatalog {
    std::array<std::vector<std::string>, CATALOG_BLOCKS> blocks;
    std::array<TextStyle, CATALOG_STYLES> styles{};
    // Styles a catalog file set; the others match nothing.
    std::array<bool, CATALOG_STYLES> styleSet{};
    // Kept with the catalog; the generation does not use it.
    OwnedItem pattern;
};

// The program's catalog: default content from the start of the comment module to shut-down.
extern TextCatalog _textCatalog;

void etInitCatalog(TextCatalog& catalog);
void etFreeCatalog(TextCatalog& catalog);
// Reads catalog records over the catalog. Records out of order, indices out of range and
// incomplete blocks are ignored, so the catalog stays whole; the first of them is logged
// once per read. Throws what the
// stream or expression code reader throws; what was read before stays.
void etReadCatalog(TextCatalog& catalog, oIStream& stream);
// The default catalog, then the catalog file of the program folder over it when there is
// one; a missing or unreadable file leaves the default silently.
void etLoadCatalog(TextCatalog& catalog);

} // namespace qv

/*
 * Fills a catalog with defaults and lays the records of a tagged stream over them. etReadCatalog
 * points the file-level reading state at its target, installs one handler per tag and runs the
 * tagged reader. The strings of a block gather in that state between "Cb" and "Ce" and move into
 * the catalog only when the block is complete. As the handlers share this one state, a read must
 * not start while another is running.
 */
#include "editor/text_catalog.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "base/program_folder.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "editor/matrix.h"
#include "framework/at_scope_end.h"
#include "framework/file_stream.h"
#include "framework/stream.h"
#include "framework/tagged_reader.h"

namespace qv {

TextCatalog _textCatalog;

namespace {

constexpr char FIRST_PRINTABLE = ' ';
constexpr char LAST_PRINTABLE = '~';
constexpr size_t CATALOG_LINE_MAX = 4096;
constexpr int32_t PATTERN_COLUMNS = 2;

// Printable characters stand for themselves and others become "?" with three decimal digits: 65
// gives "A", 7 gives "?007" and 200 gives "?200". Entry 0 is a plain "?".
std::vector<std::string> DefaultCharacterMap() {
    std::vector<std::string> map(CATALOG_ENTRIES);
    map[0] = "?";
    for (size_t c = 1; c < CATALOG_ENTRIES; ++c) {
        if (c >= static_cast<size_t>(FIRST_PRINTABLE) && c <= static_cast<size_t>(LAST_PRINTABLE)) {
            map[c] = std::string(1, static_cast<char>(c));
        } else {
            std::array<char, 8> code{};
            (void)std::snprintf(code.data(), code.size(), "?%03zu", c);
            map[c] = code.data();
        }
    }
    return map;
}

// The catalog being read and the block a "Cb" record opened.
struct CatalogReading {
    TextCatalog* catalog = nullptr;
    bool open = false;
    // Strings of a block with a bad index are still gathered, so its "Cs" and "Ce" records do not
    // count as further faults.
    bool ignored = false;
    size_t block = 0;
    std::vector<std::string> strings;
    // The first record ignored; it is logged once when the read ends, so that a damaged
    // file read before every copy does not grow the log by a line per bad record.
    const char* firstFault = nullptr;
};
// The handlers receive nothing but the stream, so they reach the catalog through this variable.
CatalogReading reading;

void Ignored(const char* fault) {
    if (reading.firstFault == nullptr) {
        // Only the pointer is kept, so a fault has to be a string that outlives the read, as the
        // literals passed here do.
        reading.firstFault = fault;
    }
}

void EndReading() {
    if (reading.firstFault != nullptr) {
        xAssertFailed(__FILE__, __LINE__, reading.firstFault);
    }
    reading = CatalogReading{};
}

std::string RestOfLine(oIStream& stream) {
    std::array<char, CATALOG_LINE_MAX> line{};
    const int32_t n = stream.getLine(line.data(), line.size(), '\n');
    return std::string(line.data(), static_cast<size_t>(n > 0 ? n : 0));
}

void BeginBlock(oIStream& stream) {
    const int32_t index = stream.getCompactInt();
    (void)stream.getCompactInt(); // the declared text size: blocks grow as they need
    (void)RestOfLine(stream);
    if (reading.open) {
        Ignored("CBHandle");
    }
    reading.open = true;
    // Strings of a block that was never closed are dropped here, so they cannot run into the new
    // one.
    reading.strings.clear();
    reading.ignored = index < 0 || static_cast<size_t>(index) >= CATALOG_BLOCKS;
    if (reading.ignored) {
        Ignored("CBHandle index");
    }
    // For a bad index, 0 is only a filler: EndBlock checks the ignored flag before it stores
    // anything.
    reading.block = reading.ignored ? 0 : static_cast<size_t>(index);
}

void BlockString(oIStream& stream) {
    std::string text = RestOfLine(stream);
    if (!reading.open) {
        Ignored("CsHandle");
        return;
    }
    if (reading.strings.size() >= CATALOG_ENTRIES) {
        // String 257 and later ones are dropped, and the block can still be accepted with its
        // first 256.
        Ignored("CsHandle count");
        return;
    }
    // The line-break text is written inside expression code, where "|" ends a line record.
    if (reading.block == 0 && reading.strings.size() == CATALOG_LINE_BREAK &&
        text.find('|') != std::string::npos) {
        // The number of strings before the push is the index of this one, so the test matches
        // entry 119 alone.
        text = "\n";
    }
    reading.strings.push_back(std::move(text));
}

void EndBlock(oIStream& stream) {
    (void)RestOfLine(stream);
    if (!reading.open) {
        Ignored("CeHandle");
        return;
    }
    reading.open = false;
    // A block of 255 strings is refused as a whole, and the catalog keeps the block it had.
    if (reading.strings.size() != CATALOG_ENTRIES) {
        Ignored("CeHandle");
        return;
    }
    if (!reading.ignored) {
        reading.catalog->blocks[reading.block] = std::move(reading.strings);
    }
    reading.strings.clear();
}

void CatalogStyle(oIStream& stream) {
    const int32_t index = stream.getCompactInt();
    TextStyle style{};
    // The style is read before the index is checked, so that the stream has moved past it even
    // when the record is ignored.
    tsReadStyle(stream, style);
    if (index < 0 || static_cast<size_t>(index) >= CATALOG_STYLES) {
        Ignored("CfHandle index");
        return;
    }
    reading.catalog->styles[static_cast<size_t>(index)] = style;
    reading.catalog->styleSet[static_cast<size_t>(index)] = true;
}

void CatalogPattern(oIStream& stream) {
    OwnedItem pattern = etReadExprCode(stream);
    if (pattern != nullptr && pattern->slotCount() > 0) {
        // Only the first slot is kept; the template around it is freed on return. A null or
        // slotless result leaves the pattern as it was.
        OwnedItem first = pattern->takeSlot(0);
        reading.catalog->pattern = std::move(first);
    }
}

} // namespace

void etInitCatalog(TextCatalog& catalog) {
    catalog.blocks[0].assign(CATALOG_ENTRIES, std::string());
    catalog.blocks[0][CATALOG_DOCUMENT] = "?a?b";
    const std::vector<std::string> map = DefaultCharacterMap();
    for (size_t b = 1; b < CATALOG_BLOCKS; ++b) {
        catalog.blocks[b] = map;
    }
    catalog.styles.fill(TextStyle{});
    catalog.styleSet.fill(false);
    catalog.pattern = oMake<eSimpMatrix>(1, PATTERN_COLUMNS);
}

// The blocks are left with no entries, so they must not be indexed until etInitCatalog has run
// again. The styles keep their values.
void etFreeCatalog(TextCatalog& catalog) {
    for (std::vector<std::string>& block : catalog.blocks) {
        block.clear();
    }
    catalog.pattern.reset();
}

void etReadCatalog(TextCatalog& catalog, oIStream& stream) {
    // The default pattern goes too, so the pattern stays null when the stream brings none.
    catalog.pattern.reset();
    reading = CatalogReading{};
    reading.catalog = &catalog;
    oResetReaderHandlers();
    oInstallReaderHandler("Cb", &BeginBlock);
    oInstallReaderHandler("Cs", &BlockString);
    oInstallReaderHandler("Ce", &EndBlock);
    oInstallReaderHandler("Cf", &CatalogStyle);
    oInstallReaderHandler("Cp", &CatalogPattern);
    // Runs on a throw as well, so the first fault is still logged and the state keeps no pointer
    // to the catalog.
    const AtScopeEnd ended([] { EndReading(); });
    oReadTaggedStream(stream);
}

void etLoadCatalog(TextCatalog& catalog) {
    etInitCatalog(catalog);
    const std::filesystem::path path = std::filesystem::path(xProgramFolder()) / CATALOG_FILE_NAME;
    std::error_code missing;
    // With the error code argument a failed lookup gives false instead of throwing, and so counts
    // as no file.
    if (!std::filesystem::is_regular_file(path, missing)) {
        return;
    }
    try {
        const ErrorFrame frame;
        oIFileStream in(path.c_str());
        etReadCatalog(catalog, in);
    } catch (const QvError&) {
        // A damaged catalog must not stop a copy: the blocks read whole are kept.
    }
}

} // namespace qv

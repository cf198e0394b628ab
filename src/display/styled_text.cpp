/*
 * Converts text with big-endian style runs into editor paragraphs. parseRuns decodes the runs,
 * looking up each font number in the shared font list, and StyledTextToComment cuts the text at
 * run starts and line breaks and adds each piece to its line. The list therefore has to be filled
 * through AddFontName before a conversion and emptied between notebooks, or a number could find a
 * font of the previous one.
 */
#include "display/styled_text.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "display/comment_rows.h"
#include "editor/expr.h"
#include "editor/matrix.h"
#include "editor/paragraph.h"
#include "editor/text_style.h"
#include "framework/colour.h"

namespace qv {

namespace {

struct FontEntry {
    int32_t code = 0;
    std::string name;
};

std::vector<FontEntry>& fontList() {
    static std::vector<FontEntry> list;
    return list;
}

constexpr char DEFAULT_FONT[] = "Times";
constexpr size_t FONT_NAME_LIMIT = 49;
// Only the low 16 bits of a run's start count.
constexpr uint32_t START_MASK = 0xFFFF;

// The cast to uint8_t keeps bytes from 0x80 up from being sign-extended: 0x01 0xF4 gives 500. The
// caller makes sure that both bytes exist.
uint32_t be16(std::string_view bytes, size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 8) |
           static_cast<uint8_t>(bytes[at + 1]);
}

uint32_t be32(std::string_view bytes, size_t at) {
    return (be16(bytes, at) << 16) | be16(bytes, at + 2);
}

struct Run {
    size_t start = 0;
    TextStyle style;
    uint8_t colour = 0;
};

// Needs STYLE_RUN_BYTES bytes from `at`. The line height and ascent, at offsets 4 and 6, are not
// read.
Run parseRun(std::string_view runs, size_t at) {
    Run r;
    r.start = be32(runs, at) & START_MASK;
    const auto font = static_cast<int16_t>(be16(runs, at + 8));
    const auto face = static_cast<uint8_t>(runs[at + 10]);
    const auto points = static_cast<int16_t>(be16(runs, at + 12));
    r.style = tsUnchangedStyle();
    const std::string name = FontNameOf(font);
    // The notebook's own font stays unnamed, so it follows the notebook's setting.
    if (name != _storedStyles[STYLE_PLAIN].name()) {
        r.style.setName(name);
    }
    // A size of zero or less leaves the size as tsUnchangedStyle set it.
    if (points > 0) {
        r.style.size = std::clamp<int32_t>(points, LADDER_MIN_SIZE, LADDER_MAX_SIZE);
    }
    r.style.fields[FIELD_BOLD] = (face & FACE_BOLD) != 0 ? FIELD_ON : FIELD_OFF;
    r.style.fields[FIELD_UNDERLINE] = (face & FACE_UNDERLINE) != 0 ? FIELD_ON : FIELD_OFF;
    r.style.setItalicMode((face & FACE_ITALIC) != 0 ? ITALIC_ON : ITALIC_UPRIGHT);
    oRGBToColor8(r.colour, static_cast<uint8_t>(be16(runs, at + 14)),
                 static_cast<uint8_t>(be16(runs, at + 16)),
                 static_cast<uint8_t>(be16(runs, at + 18)));
    return r;
}

std::vector<Run> parseRuns(std::string_view runs) {
    std::vector<Run> out;
    if (runs.size() >= STYLE_COUNT_BYTES) {
        // The stored count is limited to the whole runs present: a count of 5 with 47 bytes after
        // it gives 2 runs, and the 7 bytes left over are ignored.
        const size_t count =
            std::min<size_t>(be16(runs, 0), (runs.size() - STYLE_COUNT_BYTES) / STYLE_RUN_BYTES);
        for (size_t i = 0; i < count; ++i) {
            out.push_back(parseRun(runs, STYLE_COUNT_BYTES + i * STYLE_RUN_BYTES));
        }
    }
    // Guarantees at least one run and one that starts at 0, so text before the first stored run is
    // kept, in the unchanged style.
    if (out.empty() || out.front().start != 0) {
        Run plain;
        plain.style = tsUnchangedStyle();
        out.insert(out.begin(), plain);
    }
    return out;
}

Owned<eDxString> newLine(int32_t width) {
    auto p = oMake<eDxString>(0, nullptr);
    p->width = width;
    return p;
}

} // namespace

void AddFontName(int32_t code, std::string_view name) {
    if (fontList().size() >= FONT_LIST_MAX) {
        return;
    }
    fontList().push_back(FontEntry{code, std::string(name.substr(0, FONT_NAME_LIMIT))});
}

void FreeFontNameList() {
    fontList().clear();
}

// The first entry with the code wins when a code was added twice, and entries with an empty name
// are passed over.
std::string FontNameOf(int32_t code) {
    for (const FontEntry& f : fontList()) {
        if (f.code == code && !f.name.empty()) {
            return f.name;
        }
    }
    return DEFAULT_FONT;
}

Owned<eDxString> StyledTextToComment(std::string_view text, size_t end, std::string_view styleRuns,
                                     int32_t width) {
    text = text.substr(0, std::min(end, text.size()));
    const std::vector<Run> runs = parseRuns(styleRuns);
    std::vector<Owned<eDxString>> lines;
    lines.push_back(newLine(width));
    // Runs out of order never take text twice: each starts where the one before ended.
    size_t consumed = 0;
    for (size_t k = 0; k < runs.size(); ++k) {
        // Starts are limited to the text's length and to what is already consumed. With 10 bytes
        // and starts 0, 6 and 4, the first run takes 0 to 6, the second nothing and the third 6 to
        // 10.
        const size_t from = std::max(consumed, std::min(runs[k].start, text.size()));
        size_t to = k + 1 < runs.size() ? std::min(runs[k + 1].start, text.size()) : text.size();
        to = std::max(to, from);
        consumed = to;
        std::string_view piece = text.substr(from, to - from);
        while (!piece.empty()) {
            // Each carriage return or line feed ends a line by itself, so the pair "\r\n" leaves
            // an empty line between its neighbours. A line goes on across runs, because pieces are
            // added to the last line until a break is met.
            const size_t lineEnd = piece.find_first_of("\r\n");
            const std::string_view part = piece.substr(0, lineEnd);
            if (!part.empty()) {
                eDxString* line = lines.back().get();
                (void)TextToItems(line, part, runs[k].style, runs[k].colour);
            }
            if (lineEnd == std::string_view::npos) {
                break;
            }
            // A table holds at most so many rows: the rest of the text joins the last line.
            if (lines.size() < static_cast<size_t>(MATRIX_MAX_CELLS)) {
                lines.push_back(newLine(width));
            }
            piece.remove_prefix(lineEnd + 1);
        }
    }
    if (lines.size() == 1) {
        return std::move(lines.front());
    }
    auto table = oMake<eSimpMatrix>(static_cast<int32_t>(lines.size()), 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        table->setSlot(static_cast<int32_t>(i), std::move(lines[i]));
    }
    auto outer = newLine(width);
    // Opens one slot in the empty paragraph, which then takes ownership of the matrix.
    eString* grown = outer->replaceRange(0, 0, 1);
    grown->setSlot(0, std::move(table));
    return outer;
}

} // namespace qv

/*
 * Turns an edited tree into a run of compact text, the expression code, written to a stream. A
 * block opens with a marker, version and background, continues with the root string's own
 * encoding, which recurses through the slots, and closes with the ring links between strings and
 * an end marker. The writer holds running state (nudges, colour, font, size, style code) and emits
 * only what changed since the last item, so the order of calls matters: an item states its
 * differences before its own mark and contents. Style codes pack a text style into one integer and
 * unpack it again.
 */
#include "editor/expr_code.h"

#include <algorithm>
#include <limits>

#include "base/assert_log.h"
#include "editor/matrix.h"
#include "editor/paragraph.h"
#include "editor/templates.h"
#include "editor/text_items.h"
#include "framework/memory_stream.h"
#include "framework/stream.h"
#include "x11/picture_port.h"

namespace qv {
namespace {

// A line break is written once more than this many characters stand on the current line;
// a display string tests with a smaller limit before its closing "}".
constexpr int64_t LINE_LIMIT = 60;
constexpr int64_t DX_LINE_LIMIT = 37;
// Ends a list of slot indexes; the indexes count from 0, so a negative number cannot be taken for
// one.
constexpr int32_t PATH_END = -9;
constexpr int32_t NO_BACKGROUND = -1;

// Style code layout.
constexpr int32_t CODE_BOLD_MASK = 0x3;
constexpr int32_t CODE_ITALIC_SHIFT = 2;
constexpr int32_t CODE_ITALIC_MASK = 0x7;
constexpr int32_t CODE_UNDERLINE_SHIFT = 5;
// Fields from number 3 on take two bits each: field 3 at bit 7, field 4 at bit 9, and so on. The
// measure mode starts at bit 15, so there is room for four such fields before they would overlap
// it.
constexpr int32_t CODE_FIELD4_SHIFT = 7;
constexpr int32_t CODE_FIELD_STEP = 2;
constexpr int32_t CODE_TWO_BITS = 0x3;
constexpr int32_t CODE_MEASURE_SHIFT = 15;

constexpr char ESCAPE_LEAD = ',';
constexpr int32_t SIX_BITS = 63;
constexpr int32_t GROUP_BITS = 6;
constexpr int32_t GROUP_OFFSET = 32;
constexpr char FONT_ESCAPE = '{';
constexpr char CHARSET_UNKNOWN = '^';
constexpr char CHARSET_LATIN1 = '|';
constexpr char CHARSET_MAC_ROMAN = '~';
// This is 'z', so '{', '|', '}' and '~' fall above it and are escaped in font names.
constexpr uint8_t FONT_NAME_LAST_PLAIN = 122;

bool isAsciiAlnum(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "*" and the plain style's own name are one font: the reader gives the second back as the
// first, so the writer changes fonts only between names that differ after that.
std::string_view effectiveFontName(std::string_view name) {
    return name == FONT_UNCHANGED ? _storedStyles[STYLE_PLAIN].name() : name;
}

// Applies a change that carries nothing but the size to a copy of the plain style, so tsApplyStyle
// decides the result and the stored style stays as it is.
int32_t resolvedSize(int32_t own) {
    TextStyle plain = _storedStyles[STYLE_PLAIN];
    TextStyle change = tsUnchangedStyle();
    change.size = own;
    tsApplyStyle(plain, change);
    return plain.size;
}

} // namespace

// ---------------------------------------------------------------- style codes

int32_t etStyleCode(const TextStyle& s) {
    // Bold 1, italic mode 2 and underline 1 give 1 + (2 << 2) + (1 << 5) = 41. Nothing is masked
    // here, so a field value above 3 would spill into its neighbour's bits.
    int32_t code = (s.italicMode() << CODE_ITALIC_SHIFT) | s.fields[FIELD_BOLD];
    code |= s.fields[FIELD_UNDERLINE] << CODE_UNDERLINE_SHIFT;
    for (size_t f = 3; f < STYLE_FIELD_COUNT; ++f) {
        code |= s.fields[f] << (CODE_FIELD4_SHIFT + CODE_FIELD_STEP * static_cast<int32_t>(f - 3));
    }
    return code | (s.measureMode() << CODE_MEASURE_SHIFT);
}

// Inverse of etStyleCode for the packed fields; the name and size of `s` are not assigned here.
void etApplyStyleCode(TextStyle& s, int32_t code) {
    s.fields[FIELD_BOLD] = static_cast<uint8_t>(code & CODE_BOLD_MASK);
    s.setItalicMode(static_cast<uint8_t>((code >> CODE_ITALIC_SHIFT) & CODE_ITALIC_MASK));
    s.fields[FIELD_UNDERLINE] =
        static_cast<uint8_t>((code >> CODE_UNDERLINE_SHIFT) & CODE_TWO_BITS);
    for (size_t f = 3; f < STYLE_FIELD_COUNT; ++f) {
        const int32_t shift = CODE_FIELD4_SHIFT + CODE_FIELD_STEP * static_cast<int32_t>(f - 3);
        s.fields[f] = static_cast<uint8_t>((code >> shift) & CODE_TWO_BITS);
    }
    s.setMeasureMode(static_cast<uint8_t>((code >> CODE_MEASURE_SHIFT) & CODE_TWO_BITS));
    // The code carries the italic mode, and the on/off field is derived from it: mode 0 is off,
    // any other mode is on. This has to follow setItalicMode.
    s.fields[FIELD_ITALIC] = s.italicMode() != 0 ? FIELD_ON : FIELD_OFF;
}

// ---------------------------------------------------------------- writer

ExprCodeWriter::ExprCodeWriter(oOStream& stream, std::string_view lineBreakText, bool picturePng,
                               bool selfContained)
    : out(stream)
    , lineBreak(lineBreakText)
    , picturePng(picturePng)
    , selfContained(selfContained) {
}

void ExprCodeWriter::put(char c) {
    out.putc(static_cast<unsigned char>(c));
}

void ExprCodeWriter::put(std::string_view text) {
    out.write(text.data(), text.size());
}

void ExprCodeWriter::number(int32_t value) {
    out.putCompactInt(value);
}

// Counts from lineStart, not from the last newline in the stream. With limit 60, 60 characters
// pass and 61 cause a break. When the break text is empty nothing is written, but the count still
// restarts.
void ExprCodeWriter::lineBreakTest(int64_t limit) {
    if (out.getCount() - lineStart <= limit) {
        return;
    }
    if (!lineBreak.empty()) {
        put('|');
        put(lineBreak);
        put('|');
    }
    // Taken after the break text, so that text does not count towards the next line.
    lineStart = out.getCount();
}

// Must run before the item's own mark: a line break can then fall only ahead of the record, and
// the nudge and colour changes apply from this item on. Both nudges are written even when just one
// differs.
void ExprCodeWriter::beginItem(const eExpr& item) {
    lineBreakTest(LINE_LIMIT);
    if (item.nudgeX != lastNudgeX || item.nudgeY != lastNudgeY) {
        put('@');
        number(item.nudgeX);
        number(item.nudgeY);
        lastNudgeX = item.nudgeX;
        lastNudgeY = item.nudgeY;
    }
    if (item.colour != lastColour) {
        put("`f");
        number(item.colour);
        put('}');
        lastColour = item.colour;
    }
}

void ExprCodeWriter::writeFontName(std::string_view name) {
    for (const char ch : name) {
        const auto c = static_cast<uint8_t>(ch);
        // '^' is escaped although it is in the plain range, because a bare '^' ends the name.
        if (c < ' ' || c > FONT_NAME_LAST_PLAIN || c == CHARSET_UNKNOWN) {
            put(FONT_ESCAPE);
            // The byte is written as a signed value, so 0xE9 comes out as -23.
            number(static_cast<int8_t>(c));
        } else {
            put(ch);
        }
    }
    put(CHARSET_UNKNOWN);
}

void ExprCodeWriter::writeFont(const TextStyle& own) {
    const std::string_view plainName = _storedStyles[STYLE_PLAIN].name();
    // Self-contained code names the plain style's font outright, since "*" has a meaning only
    // together with the stored styles.
    const std::string_view written =
        own.name() == FONT_UNCHANGED && selfContained ? plainName : own.name();
    auto at = std::find(fonts.begin(), fonts.end(), written);
    // The limit stops new definitions only; a font already in the table can still be selected.
    // Returning here leaves lastFont naming the font that is really in force in the output.
    if (at == fonts.end() && fonts.size() >= EXPR_CODE_FONT_LIMIT) {
        // A save must not fail: the item keeps the font last written.
        QV_CHECK(false, "too many font families in expression code");
        return;
    }
    if (at == fonts.end()) {
        put('"');
        number(static_cast<int32_t>(fonts.size()));
        writeFontName(written);
        fonts.emplace_back(written);
        // Looked up again because emplace_back may have moved the table and invalidated `at`. The
        // new font's number is its position, the same one written in the definition above.
        at = fonts.end() - 1;
    }
    put(':');
    number(static_cast<int32_t>(at - fonts.begin()));
    lastFont = effectiveFontName(own.name());
}

// Changes are detected on the item's own size and style code, even when self-contained output
// writes the resolved values. The remembered values must therefore stay the item's own, or the
// next comparison would mix the two kinds.
void ExprCodeWriter::writeTextState(const eChar& item) {
    const TextStyle own = item.textStyle();
    if (effectiveFontName(own.name()) != lastFont) {
        writeFont(own);
    }
    if (own.size != lastSize) {
        put(';');
        number(selfContained ? resolvedSize(own.size) : own.size);
        lastSize = own.size;
    }
    const int32_t code = etStyleCode(own);
    if (code != lastStyleCode) {
        put('&');
        if (selfContained) {
            TextStyle resolved = _storedStyles[STYLE_PLAIN];
            tsApplyStyle(resolved, own);
            number(etStyleCode(resolved));
        } else {
            number(code);
        }
        lastStyleCode = code;
    }
}

// Walks up from the string collecting indexes, then reverses them to read from the root down: slot
// 1 of an item in the root's slot 3 gives 3, 1. The root's own index is left out, so the path of
// the root itself is empty.
void ExprCodeWriter::writePath(const eExpr& root, const eExpr& string) {
    std::vector<int32_t> path;
    for (const eExpr* at = &string; at != &root && at != nullptr; at = at->parent) {
        path.push_back(at->index);
    }
    std::reverse(path.begin(), path.end());
    for (const int32_t i : path) {
        number(i);
    }
}

void WritePyramidEncoding(ExprCodeWriter& writer, const eExpr* root, const eExpr* string) {
    const bool found = root != nullptr && string != nullptr && eIsAncestorOrSelf(root, string);
    QV_CHECK(found, "WritePyramidEncoding");
    if (found) {
        writer.writePath(*root, *string);
    }
}

// Goes down through string slots and writes one record per linked string, from it to its
// successor. A ring of three strings inside the tree thus gives three records. A successor outside
// `root` is skipped, as no path from the root reaches it.
void ExprCodeWriter::writeLinks(const eExpr& root, const eExpr& item) {
    for (int32_t i = 0; i < item.slotCount(); ++i) {
        const eExpr* slot = item.getSlot(i);
        if (slot == nullptr || !slot->isString()) {
            continue;
        }
        const auto* s = static_cast<const eString*>(slot);
        const eString* next = s->nextInRing();
        if (s->isLinked() && eIsAncestorOrSelf(&root, next)) {
            put("`c");
            WritePyramidEncoding(*this, &root, s);
            number(PATH_END);
            WritePyramidEncoding(*this, &root, next);
            number(PATH_END);
            put('}');
        }
        for (int32_t j = 0; j < s->slotCount(); ++j) {
            if (const eExpr* inner = s->getSlot(j)) {
                writeLinks(root, *inner);
            }
        }
    }
}

void ExprCodeWriter::writeBlock(const eString& root, const ExprBackground& background) {
    // The running state is reset so that a block does not depend on an earlier one by the same
    // writer. Style code -1 matches no real code, so the first text item writes its own; colour
    // and nudges start at 0, so items with those values write nothing.
    fonts.clear();
    lastFont.clear();
    lastSize = -1;
    lastStyleCode = -1;
    lastColour = 0;
    lastNudgeX = 0;
    lastNudgeY = 0;
    lineStart = out.getCount();
    put(EXPR_START_MARKER);
    put('#');
    number(EXPR_CODE_VERSION);
    put("`b");
    for (const uint8_t c : background.rgb) {
        number(background.none ? NO_BACKGROUND : c);
    }
    put('}');
    // Links come after the contents, so the items their paths name have already been described.
    root.encode(*this);
    for (int32_t i = 0; i < root.slotCount(); ++i) {
        if (const eExpr* item = root.getSlot(i)) {
            writeLinks(root, *item);
        }
    }
    put(EXPR_END_MARKER);
}

void etWriteExprCode(oOStream* stream, const eString* root, std::string_view lineBreak,
                     const ExprBackground& background, bool picturePng, bool selfContained) {
    QV_CHECK(stream != nullptr && root != nullptr, "etWriteExprCode");
    if (stream == nullptr || root == nullptr) {
        return;
    }
    ExprCodeWriter writer(*stream, lineBreak, picturePng, selfContained);
    writer.writeBlock(*root, background);
}

std::string etExprCodeText(const eString& root, std::string_view lineBreak,
                           const ExprBackground& background, bool picturePng, bool selfContained) {
    oOMemoryStream stream(0);
    etWriteExprCode(&stream, &root, lineBreak, background, picturePng, selfContained);
    return stream.takeData();
}

// ---------------------------------------------------------------- encode by class

void eChar::encodeState(ExprCodeWriter& writer) const {
    writer.beginItem(*this);
    writer.writeTextState(*this);
}

void eChar::encode(ExprCodeWriter& writer) const {
    encodeState(writer);
}

void eWord::encode(ExprCodeWriter& writer) const {
    encodeState(writer);
    for (const char ch : text()) {
        const auto c = static_cast<uint8_t>(ch);
        if (isAsciiAlnum(c)) {
            writer.put(ch);
        } else {
            // The top two bits pick one of ',', '-', '.', '/' and the low six become a character
            // from ' ' to '_'. '+' (43) gives ",K" and 0xE9 gives "/I". No lead is alphanumeric,
            // so pairs and plain characters cannot be confused.
            writer.put(static_cast<char>(ESCAPE_LEAD + (c >> GROUP_BITS)));
            writer.put(static_cast<char>((c & SIX_BITS) + GROUP_OFFSET));
        }
    }
}

void eAsian::encode(ExprCodeWriter& writer) const {
    encodeState(writer);
    const std::string_view t = text();
    writer.put('~');
    writer.number(static_cast<int32_t>(t.size() / 2));
    for (size_t i = 0; i + 1 < t.size(); i += 2) {
        const auto low = static_cast<uint8_t>(t[i]);
        const auto high = static_cast<uint8_t>(t[i + 1]);
        // Characters are stored low byte first: bytes 0x42, 0x30 give 0x3042, written as 12354.
        writer.number(low | (high << 8));
    }
    writer.put("L}");
}

void ePseudo::encode(ExprCodeWriter& writer) const {
    encodeState(writer);
    if (code == PSEUDO_SPACE) {
        writer.put(' ');
    } else if (code == PSEUDO_THIN_SPACE) {
        writer.put('!');
    } else {
        writer.put('\'');
        writer.number(static_cast<uint8_t>(code));
    }
}

void eUFO::encode(ExprCodeWriter& writer) const {
    encodeState(writer);
    QV_CHECK(picture != nullptr, "eUFO without picture");
    if (picture == nullptr) {
        return;
    }
    writer.put("`g");
    oWritePixMapRecord(writer.stream(), writer.lineBreakText(), *picture, writer.pictures());
    writer.put('}');
}

void eSimpString::encode(ExprCodeWriter& writer) const {
    writer.beginItem(*this);
    const int32_t count = slotCount();
    if (count == 0 && !isLinked()) {
        writer.put('_');
        return;
    }
    const eExpr* only = count == 1 ? getSlot(0) : nullptr;
    // The short '^' form has no count or end mark, and a word does not write its length, so only a
    // one-character word qualifies: "x" gives "^x", while "sin" takes the counted form. Linked
    // strings and Asian text also take the counted form.
    const bool single = only != nullptr && !isLinked() &&
                        (!only->isWord() || static_cast<const eWord*>(only)->length() == 1);
    if (single && !only->isAsian()) {
        writer.put('^');
        only->encode(writer);
        return;
    }
    writer.put('(');
    writer.number(count);
    for (int32_t i = 0; i < count; ++i) {
        if (const eExpr* item = getSlot(i)) {
            item->encode(writer);
        }
    }
    writer.put('}');
}

void eDxString::encode(ExprCodeWriter& writer) const {
    writer.beginItem(*this);
    writer.put(')');
    writer.number(slotCount());
    writer.number(verticalMode);
    writer.number(alignment);
    writer.number(width);
    for (int32_t i = 0; i < slotCount(); ++i) {
        if (const eExpr* item = getSlot(i)) {
            item->encode(writer);
        }
    }
    writer.lineBreakTest(DX_LINE_LIMIT);
    writer.put('}');
    int32_t set = 0;
    // Stops count up to the first unset one; any set after it are not written. The bound is tested
    // first, so the array is not read past its end.
    while (set < TAB_STOP_COUNT &&
           eTabPosition(tabStops[static_cast<size_t>(set)]) != TAB_POSITION_UNSET) {
        ++set;
    }
    writer.number(set);
    for (int32_t i = 0; i < set; ++i) {
        writer.number(eTabKind(tabStops[static_cast<size_t>(i)]));
        writer.number(eTabPosition(tabStops[static_cast<size_t>(i)]));
    }
    writer.number(inheritRuler);
    writer.number(PATH_END);
    writer.number(PATH_END);
    writer.put('}');
}

void eTemplate::encode(ExprCodeWriter& writer) const {
    // Family 5, option 0, three slots in the template code layout. This template is written as '$'
    // without its code or a closing '}', and the condition after the loop must match the one
    // before it.
    constexpr int32_t SCRIPT_SHORT_CODE = 0x5003;
    writer.beginItem(*this);
    const int32_t code = getTemplateCode();
    if (code == SCRIPT_SHORT_CODE) {
        writer.put('$');
    } else {
        writer.put('<');
        writer.number(code);
    }
    for (int32_t i = 0; i < slotCount(); ++i) {
        if (const eExpr* item = getSlot(i)) {
            item->encode(writer);
        } else {
            // An empty slot still writes a mark, so later slots keep their positions.
            writer.put('_');
        }
    }
    if (code != SCRIPT_SHORT_CODE) {
        writer.put('}');
    }
}

namespace {

// Writes the part both matrix classes share and leaves the record open: the caller adds its own
// settings, if any, and the closing '}'. `kind` is 0 for the simple matrix and 1 for the display
// matrix.
void encodeCells(const eMatrix& m, ExprCodeWriter& writer, int32_t kind) {
    writer.beginItem(m);
    writer.put('[');
    writer.number(m.rowCount());
    writer.number(m.columnCount());
    writer.number(kind);
    for (int32_t i = 0; i < m.slotCount(); ++i) {
        if (const eExpr* cell = m.getSlot(i)) {
            cell->encode(writer);
        } else {
            writer.put('_');
        }
    }
}

} // namespace

void eSimpMatrix::encode(ExprCodeWriter& writer) const {
    encodeCells(*this, writer, 0);
    writer.put('}');
}

void eDxMatrix::encode(ExprCodeWriter& writer) const {
    encodeCells(*this, writer, 1);
    // These eight numbers are told apart by position alone, so the constant zeros in the fifth,
    // seventh and eighth places must stay.
    for (const int32_t v :
         {int32_t{verticalAlignment}, int32_t{horizontalAlignment}, int32_t{ownRowHeights},
          int32_t{ownColumnWidths}, 0, int32_t{tight}, 0, 0}) {
        writer.number(v);
    }
    for (const uint32_t word : horizontalRules) {
        // A rule word with its top bit set is written as a negative number; the 32 bits are
        // unchanged.
        writer.number(static_cast<int32_t>(word));
    }
    for (const uint32_t word : verticalRules) {
        writer.number(static_cast<int32_t>(word));
    }
    writer.put('}');
}

} // namespace qv

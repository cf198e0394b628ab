// Reading expression code. Everything here comes from outside the program (the clipboard,
// notebook files, web pages), so every count, index and size is checked before it is used:
// a violation is a bad encoding (66129), and nothing is read past the data.

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "editor/expr_code.h"
#include "editor/fence_kind.h"
#include "editor/matrix.h"
#include "editor/paragraph.h"
#include "editor/templates.h"
#include "editor/text_items.h"
#include "framework/compact_int.h"
#include "framework/memory_stream.h"
#include "framework/picture_record.h"
#include "framework/scoped_value.h"
#include "framework/stream.h"
#include "x11/alert.h"
#include "x11/graphics.h"
#include "x11/picture_port.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

constexpr int32_t MAX_ITEMS = 32000;
constexpr size_t WORD_BUFFER = 127;
constexpr size_t DIGIT_RUN_MAX = 95;
constexpr size_t UPPER_RUN_MAX = 32;
constexpr int32_t MAX_ASIAN_UNITS = 127;
constexpr int32_t MAX_PATH_LENGTH = 64;
// Nesting deeper than any expression a user builds; it keeps the reader off the stack's end.
constexpr int32_t MAX_NESTING = 400;
constexpr int32_t READER_PATH_END = -9;
constexpr int32_t LEGACY_ONE_COLUMN_PLAIN = 1;
constexpr int32_t UNSET_STOP_IN_FULL_LIST = 7808;
constexpr int32_t TAB_POSITION_MASK = 0x1FFF;
constexpr int32_t READER_SIX_BITS = 63;
constexpr int32_t READER_GROUP_OFFSET = 32;
constexpr int32_t FIRST_PRINTABLE = 32;
constexpr int32_t LAST_PRINTABLE = 126;
constexpr uint8_t LEGACY_BOLD = 0x01;
constexpr int32_t LEGACY_FIELDS_SHIFT = 2;
constexpr uint8_t LEGACY_MEASURE = 0x80;
constexpr int32_t SCRIPT_SHORT_CODE = 0x5003;
constexpr int32_t BYTE_MASK = 0xFF;
constexpr int32_t BITS_PER_BYTE = 8;

[[noreturn]] void bad() {
    xThrowError(oBadEncodingError);
}

bool isAsciiAlnum(int32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

ExprBackground& lastBackground() {
    static ExprBackground background;
    return background;
}

// Items read so far; an error part-way frees them with the list.
using ItemList = std::vector<OwnedItem>;

// Moves the items into consecutive slots of `target`.
void moveInto(ItemList& items, eExpr& target) {
    for (size_t i = 0; i < items.size(); ++i) {
        target.setSlot(static_cast<int32_t>(i), std::move(items[i]));
    }
    items.clear();
}

enum class Charset : uint8_t { UNKNOWN, LATIN1, MAC_ROMAN };

class Reader {
public:
    Reader(oIStream& stream, const ExprReadContext& context)
        : in(stream)
        , plainFont(context.plainFont != nullptr ? std::string_view(*context.plainFont)
                                                 : _storedStyles[STYLE_PLAIN].name())
        , quiet(context.quiet) {}

    OwnedItem readBlock();

private:
    // An item record; null with `closed` set when "}" ended the string being read.
    OwnedItem readItem(bool inString, bool singleCharWord, bool& closed);
    // A state record starting with `c`; false when `c` starts none.
    bool readState(int32_t c);
    // Whether the ":" just read is a character of the text, not a font record.
    bool colonIsText();
    OwnedItem readRequiredItem(bool singleCharWord = false);
    OwnedItem readBody(int32_t c, bool singleCharWord);
    OwnedItem readGrave();
    OwnedItem readWord(int32_t first, bool singleCharWord);
    OwnedItem readEscapedByte(int32_t lead);
    OwnedItem readAsian();
    // The items of a string up to its "}", at most `limit` of them when limit >= 0.
    void readStringItems(ItemList& items, int32_t limit);
    OwnedItem readPlainString();
    OwnedItem readDisplayString();
    OwnedItem readTemplate();
    OwnedItem readShortScript();
    OwnedItem readMatrix();
    OwnedItem readOneColumnMatrix();
    OwnedItem readHeaderReference();
    OwnedItem readPicture();
    void readItemsInto(eExpr* container, int32_t count);
    void readFontDefinition();
    void readLegacyStyle();
    void readLinks(eExpr* root);
    std::optional<std::vector<int32_t>> readPath();

    int32_t next();
    int32_t peek();
    void expect(std::string_view text);
    void skipRecord();
    int32_t number();
    int32_t count(int32_t limit);
    template <class T>
    Owned<T> styled(Owned<T> item);

    oIStream& in;
    // The family that a font definition naming it leaves unchanged.
    std::string_view plainFont;
    // A block read again: what its first reading told the user is not told twice.
    bool quiet = false;
    bool legacy = false;
    int32_t depth = 0;
    std::vector<std::string> fonts;
    std::vector<Charset> charsets;
    // The entry of the font table the last font record chose; -1 before one.
    int32_t fontInUse = -1;
    // The entries a font record has chosen, and the one the record just read defined (-1
    // when that was no definition).
    std::vector<bool> fontsChosen;
    int32_t justDefined = -1;
    TextStyle style = tsUnchangedStyle();
    Charset charset = Charset::UNKNOWN;
    uint8_t colour = 0;
    int32_t nudgeX = 0;
    int32_t nudgeY = 0;
};

class Nesting {
public:
    explicit Nesting(int32_t& counter)
        : depth(counter) {
        if (++depth > MAX_NESTING) {
            --depth;
            bad();
        }
    }
    ~Nesting() { --depth; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    Nesting(Nesting&&) = delete;
    Nesting& operator=(Nesting&&) = delete;

private:
    int32_t& depth;
};

int32_t Reader::next() {
    const int32_t c = in.getChar();
    if (c < 0) {
        bad();
    }
    return c;
}

int32_t Reader::peek() {
    const int32_t c = in.getChar();
    if (c >= 0) {
        in.unGetChar(c);
    }
    return c;
}

void Reader::expect(std::string_view text) {
    for (const char ch : text) {
        if (next() != static_cast<unsigned char>(ch)) {
            bad();
        }
    }
}

void Reader::skipRecord() {
    while (next() != '}') {
    }
}

// A compact integer in 64-bit arithmetic: a value outside 32 bits is a bad encoding.
int32_t Reader::number() {
    return oReadCompactInt(in);
}

int32_t Reader::count(int32_t limit) {
    const int32_t n = number();
    if (n < 0 || n > limit) {
        bad();
    }
    return n;
}

template <class T>
Owned<T> Reader::styled(Owned<T> item) {
    item->colour = colour;
    item->nudgeX = nudgeX;
    item->nudgeY = nudgeY;
    // A text element took the reader's style when it was made.
    return item;
}

void Reader::readFontDefinition() {
    const int32_t index = number();
    if (index != static_cast<int32_t>(fonts.size())) {
        bad();
    }
    std::string name;
    int32_t c = next();
    while (c != '^' && c != '|' && c != '~') {
        if (c < FIRST_PRINTABLE || c > LAST_PRINTABLE) {
            bad();
        }
        if (c == '{') {
            c = static_cast<uint8_t>(number());
        }
        if (name.size() >= FONT_NAME_MAX) {
            bad();
        }
        name.push_back(static_cast<char>(c));
        c = next();
    }
    if (fonts.size() >= EXPR_CODE_FONT_LIMIT) {
        xThrowError(TooManyFontFamiliesError);
    }
    if (name == plainFont) {
        name = FONT_UNCHANGED;
    }
    justDefined = static_cast<int32_t>(fonts.size());
    fonts.push_back(std::move(name));
    fontsChosen.push_back(false);
    charsets.push_back(c == '|' ? Charset::LATIN1
                                : (c == '~' ? Charset::MAC_ROMAN : Charset::UNKNOWN));
}

void Reader::readLegacyStyle() {
    const auto b = static_cast<uint8_t>(number());
    style.fields[FIELD_BOLD] = b & LEGACY_BOLD;
    for (size_t f = FIELD_UNDERLINE; f < STYLE_FIELD_COUNT; ++f) {
        style.fields[f] = (b >> (LEGACY_FIELDS_SHIFT + f - FIELD_UNDERLINE)) & 1;
    }
    style.setMeasureMode((b & LEGACY_MEASURE) != 0 ? 1 : 0);
    style.setItalicMode(ITALIC_UPRIGHT);
    style.fields[FIELD_ITALIC] = FIELD_OFF;
}

// Whether `c` continues a run of letters or digits that holds `length` characters: digits
// up to 95, lowercase letters up to the word buffer, uppercase ones only up to 32.
bool continuesRun(bool digits, int32_t c, size_t length) {
    const bool digit = c >= '0' && c <= '9';
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    if (digits) {
        return digit && length < DIGIT_RUN_MAX;
    }
    return (lower && length < WORD_BUFFER) || (upper && length < UPPER_RUN_MAX);
}

OwnedItem Reader::readWord(int32_t first, bool singleCharWord) {
    std::string run(1, static_cast<char>(first));
    const bool digits = first >= '0' && first <= '9';
    while (!legacy && !singleCharWord) {
        const int32_t c = peek();
        if (c == '|') {
            // A line break between two runs of one state does not end the word.
            next();
            while (next() != '|') {
            }
            continue;
        }
        if (!continuesRun(digits, c, run.size())) {
            break;
        }
        run.push_back(static_cast<char>(next()));
    }
    return styled(oMake<eWord>(run, 0, style, colour));
}

OwnedItem Reader::readEscapedByte(int32_t lead) {
    const int32_t c = next();
    if (c < FIRST_PRINTABLE || c > LAST_PRINTABLE) {
        bad();
    }
    auto byte =
        static_cast<uint8_t>((lead - ',') * 64 + ((c - READER_GROUP_OFFSET) & READER_SIX_BITS));
    if (byte >= 0x80 && charset == Charset::MAC_ROMAN) {
        byte = eMacRomanToLatin1(byte);
    }
    return styled(oMake<eWord>(std::string(1, static_cast<char>(byte)), 0, style, colour));
}

OwnedItem Reader::readAsian() {
    const int32_t n = number();
    if (n < 0 || n > MAX_ASIAN_UNITS) {
        bad();
    }
    std::string text;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t unit = number();
        // Units are kept low byte first.
        text.push_back(static_cast<char>(unit & BYTE_MASK));
        text.push_back(static_cast<char>((unit >> BITS_PER_BYTE) & BYTE_MASK));
    }
    const int32_t order = next();
    if (order == 'B') {
        for (size_t i = 0; i + 1 < text.size(); i += 2) {
            std::swap(text[i], text[i + 1]);
        }
    }
    if (order != '}') {
        skipRecord();
    }
    return styled(oMake<eAsian>(text, 0, style, colour));
}

void Reader::readItemsInto(eExpr* container, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        container->setSlot(i, eAsString(readRequiredItem()));
    }
}

// The state in force where a record begins, which the item it makes takes.
struct ItemState {
    uint8_t colour = 0;
    int32_t nudgeX = 0;
    int32_t nudgeY = 0;

    void applyTo(eExpr& item) const {
        item.colour = colour;
        item.nudgeX = nudgeX;
        item.nudgeY = nudgeY;
    }
};

void Reader::readStringItems(ItemList& items, int32_t limit) {
    while (limit < 0 || static_cast<int32_t>(items.size()) < limit) {
        bool closed = false;
        OwnedItem item = readItem(/*inString=*/true, /*singleCharWord=*/false, closed);
        if (closed) {
            return;
        }
        items.push_back(std::move(item));
        if (items.size() > static_cast<size_t>(MAX_ITEMS)) {
            bad();
        }
    }
}

OwnedItem Reader::readPlainString() {
    const ItemState atStart{colour, nudgeX, nudgeY};
    const int32_t capacity = count(MAX_ITEMS);
    ItemList items;
    // Old files end a string after its stated count; newer ones only at "}".
    readStringItems(items, legacy ? capacity : -1);
    auto s = oMake<eSimpString>(static_cast<int32_t>(items.size()));
    atStart.applyTo(*s);
    moveInto(items, *s);
    return s;
}

OwnedItem Reader::readDisplayString() {
    const ItemState atStart{colour, nudgeX, nudgeY};
    count(MAX_ITEMS);
    const int32_t verticalMode = number();
    const int32_t alignment = number();
    const int32_t width = number();
    ItemList items;
    readStringItems(items, -1);
    auto s = oMake<eDxString>(static_cast<int32_t>(items.size()), nullptr);
    atStart.applyTo(*s);
    moveInto(items, *s);
    s->verticalMode = static_cast<uint8_t>(verticalMode);
    s->alignment = static_cast<uint8_t>(alignment);
    s->width = width;
    const int32_t k = count(MAX_ITEMS);
    s->tabStops.fill(TAB_STOP_UNSET);
    for (int32_t i = 0; i < k; ++i) {
        const int32_t kind = number();
        int32_t position = number() & TAB_POSITION_MASK;
        if (k == TAB_STOP_COUNT && position == UNSET_STOP_IN_FULL_LIST) {
            position = TAB_POSITION_UNSET;
        }
        if (i < TAB_STOP_COUNT) {
            s->tabStops[static_cast<size_t>(i)] = eTabStop(position, kind);
        }
    }
    s->inheritRuler = static_cast<uint8_t>(number());
    skipRecord();
    return s;
}

OwnedItem Reader::readTemplate() {
    const int32_t code = number();
    OwnedItem t = eNewTemplateFromCode(code);
    int32_t slots = code & TEMPLATE_SLOT_MASK;
    if (t == nullptr) {
        // A code that names no template keeps its items in a one-row matrix.
        if (slots < 1) {
            bad();
        }
        t = styled(oMake<eSimpMatrix>(1, slots));
    } else if (auto* script = dynamic_cast<eSSScript*>(t.get())) {
        // A script needs every slot its option names: missing ones are added empty.
        const int32_t needed = eSSScriptSlotsForOption(script->option);
        if (slots > needed) {
            bad();
        }
        if (slots < needed) {
            const int32_t option = script->option;
            auto full = oMake<eSSScript>(nullptr, nullptr, nullptr, needed);
            full->option = option;
            t = std::move(full);
        }
    }
    t = styled(std::move(t));
    readItemsInto(t.get(), slots);
    for (int32_t i = slots; i < t->slotCount(); ++i) {
        t->setSlot(i, styled(eNewEmptyString()));
    }
    if (legacy) {
        expect(">");
    } else {
        skipRecord();
    }
    return t;
}

OwnedItem Reader::readShortScript() {
    OwnedItem t = styled<eExpr>(eNewTemplateFromCode(SCRIPT_SHORT_CODE));
    readItemsInto(t.get(), 3);
    return t;
}

OwnedItem Reader::readMatrix() {
    const int32_t rows = number();
    const int32_t columns = number();
    const int32_t kind = legacy ? 0 : number();
    if (rows < 1 || columns < 1 || static_cast<int64_t>(rows) * columns > MAX_ITEMS) {
        bad();
    }
    Owned<eMatrix> m;
    if (kind == 1) {
        m = oMake<eDxMatrix>(rows, columns, nullptr);
    } else {
        m = oMake<eSimpMatrix>(rows, columns);
    }
    m = styled(std::move(m));
    readItemsInto(m.get(), rows * columns);
    if (legacy) {
        expect("]");
        return m;
    }
    if (auto* dx = dynamic_cast<eDxMatrix*>(m.get())) {
        dx->verticalAlignment = static_cast<uint8_t>(number());
        dx->horizontalAlignment = static_cast<uint8_t>(number());
        dx->ownRowHeights = static_cast<uint8_t>(number());
        dx->ownColumnWidths = static_cast<uint8_t>(number());
        (void)number();
        dx->tight = static_cast<uint8_t>(number());
        (void)number();
        (void)number();
        for (uint32_t& word : dx->horizontalRules) {
            word = static_cast<uint32_t>(number());
        }
        for (uint32_t& word : dx->verticalRules) {
            word = static_cast<uint32_t>(number());
        }
    }
    skipRecord();
    return m;
}

OwnedItem Reader::readOneColumnMatrix() {
    const int32_t rows = count(MAX_ITEMS);
    if (rows < 1) {
        bad();
    }
    if (legacy) {
        auto m = styled(oMake<eSimpMatrix>(rows, 1));
        readItemsInto(m.get(), rows);
        expect("}");
        return m;
    }
    const int32_t e = number();
    Owned<eMatrix> m;
    if (e == LEGACY_ONE_COLUMN_PLAIN) {
        m = oMake<eSimpMatrix>(rows, 1);
    } else {
        auto dx = oMake<eDxMatrix>(rows, 1, nullptr);
        dx->horizontalAlignment = static_cast<uint8_t>(e);
        m = std::move(dx);
    }
    m = styled(std::move(m));
    readItemsInto(m.get(), rows);
    skipRecord();
    return m;
}

OwnedItem Reader::readHeaderReference() {
    const int32_t t = number();
    if (t == 0) {
        (void)number();
    } else if (t == 1) {
        for (int32_t c = next(); c != '~'; c = next()) {
            if (c == '{') {
                (void)number();
            }
        }
    }
    auto fence = oMake<eFence>(eAsString(readRequiredItem()), FENCE_PARENTHESES);
    skipRecord();
    return fence;
}

// A picture takes the default style and colour 255, whatever the state says.
OwnedItem Reader::readPicture() {
    constexpr uint8_t PICTURE_COLOUR = 255;
    if (xgGraph.xoDisplay == nullptr) {
        // Without a display no picture can be made: the record is checked and the block
        // fails as one whose picture gives nothing.
        (void)oReadPictureRecord(in);
        bad();
    }
    auto picture = oMake<eUFO>(oReadPixMapRecord(in), nullptr, PICTURE_COLOUR);
    skipRecord();
    return picture;
}

OwnedItem Reader::readGrave() {
    const int32_t c = next();
    switch (c) {
    case 'b': {
        const int32_t red = number();
        ExprBackground& b = lastBackground();
        b.none = red < 0;
        b.rgb = {static_cast<uint8_t>(std::max(red, 0)), static_cast<uint8_t>(number()),
                 static_cast<uint8_t>(number())};
        if (b.none) {
            b.rgb = {};
        }
        skipRecord();
        return nullptr;
    }
    case 'f':
        colour = static_cast<uint8_t>(number());
        skipRecord();
        return nullptr;
    case 'g':
        return readPicture();
    case 'h':
        return readHeaderReference();
    default:
        skipRecord();
        return nullptr;
    }
}

OwnedItem Reader::readBody(int32_t c, bool singleCharWord) {
    if (isAsciiAlnum(c)) {
        return readWord(c, singleCharWord);
    }
    switch (c) {
    case ' ':
        return styled(oMake<ePseudo>(PSEUDO_SPACE, &style, colour));
    case '!':
        return styled(oMake<ePseudo>(PSEUDO_THIN_SPACE, &style, colour));
    case '\'':
        return styled(oMake<ePseudo>(static_cast<char>(number()), &style, colour));
    case ',':
    case '-':
    case '.':
    case '/':
        return readEscapedByte(c);
    case '~':
        return readAsian();
    case '(':
        return readPlainString();
    case '^': {
        auto s = styled(oMake<eSimpString>(1));
        OwnedItem item = readRequiredItem(/*singleCharWord=*/true);
        if (item->isString()) {
            bad();
        }
        s->setSlot(0, std::move(item));
        return s;
    }
    case '_':
        return styled(eNewEmptyString());
    case ')':
        return readDisplayString();
    case '<':
        return readTemplate();
    case '$':
        return readShortScript();
    case '[':
        return readMatrix();
    case '{':
        return readOneColumnMatrix();
    default:
        return nullptr;
    }
}

bool Reader::readState(int32_t c) {
    // Line breaks come between any two records and leave a definition just read.
    if (c != '|') {
        justDefined = -1;
    }
    switch (c) {
    case '@':
        nudgeX = number();
        nudgeY = number();
        return true;
    case '"':
        readFontDefinition();
        return true;
    case ':': {
        const int32_t i = number();
        if (i < 0 || static_cast<size_t>(i) >= fonts.size()) {
            bad();
        }
        style.setName(fonts[static_cast<size_t>(i)]);
        charset = charsets[static_cast<size_t>(i)];
        fontInUse = i;
        fontsChosen[static_cast<size_t>(i)] = true;
        return true;
    }
    case ';':
        style.size = number();
        return true;
    case '&':
        etApplyStyleCode(style, number());
        return true;
    case '=':
        readLegacyStyle();
        return true;
    case '|':
        while (next() != '|') {
        }
        return true;
    default:
        return false;
    }
}

// The writer chooses a font only where the font changes, a font it has not chosen before
// right after defining it, and writes every ":" of the text as an escaped byte. A ":" that it
// could not have written (naming no entry of the font table, the font in use, or a font never
// chosen that was not just defined, as in text read before any font was chosen) is a ":"
// typed into the text of a file written by hand ("rows: typical"): it is kept as a character,
// and what follows it is read as text again, so that the comment reads as it was written and
// saves back the same. The older form, whose writers are not known, reads every ":" as a
// record.
bool Reader::colonIsText() {
    const int32_t defined = std::exchange(justDefined, -1);
    if (legacy) {
        return false;
    }
    const std::optional<int32_t> named = oPeekCompactInt(in);
    if (!named || *named < 0 || static_cast<size_t>(*named) >= fonts.size()) {
        return true;
    }
    return *named == fontInUse || (!fontsChosen[static_cast<size_t>(*named)] && *named != defined);
}

OwnedItem Reader::readItem(bool inString, bool singleCharWord, bool& closed) {
    const Nesting nesting(depth);
    closed = false;
    while (true) {
        const int32_t c = next();
        if (c < FIRST_PRINTABLE || c > LAST_PRINTABLE) {
            bad();
        }
        if (c == '}') {
            if (!inString) {
                bad();
            }
            closed = true;
            return nullptr;
        }
        if (c == ':' && colonIsText()) {
            return styled(oMake<eWord>(std::string(1, ':'), 0, style, colour));
        }
        if (readState(c)) {
            continue;
        }
        OwnedItem item = c == '`' ? readGrave() : readBody(c, singleCharWord);
        if (item != nullptr) {
            if (inString && item->isString()) {
                bad();
            }
            return item;
        }
        if (c != '`') {
            // A record of a later version: skipped through its "}".
            skipRecord();
        }
    }
}

OwnedItem Reader::readRequiredItem(bool singleCharWord) {
    bool closed = false;
    OwnedItem item = readItem(/*inString=*/false, singleCharWord, closed);
    if (item == nullptr) {
        bad();
    }
    return item;
}

std::optional<std::vector<int32_t>> Reader::readPath() {
    std::vector<int32_t> path;
    while (true) {
        if (peek() == '}') {
            return std::nullopt;
        }
        const int32_t i = number();
        if (i == READER_PATH_END) {
            return path;
        }
        if (static_cast<int32_t>(path.size()) >= MAX_PATH_LENGTH) {
            bad();
        }
        path.push_back(i);
    }
}

eString* stringAtPath(eExpr* root, const std::vector<int32_t>& path) {
    eExpr* at = root;
    for (const int32_t i : path) {
        if (at == nullptr || i < 0 || i >= at->slotCount()) {
            return nullptr;
        }
        at = at->getSlot(i);
    }
    return at != nullptr && at->isString() ? static_cast<eString*>(at) : nullptr;
}

// True when some member of a's ring and some member of b's ring are the same string or one
// holds the other: linking them would make a ring that contains its own ancestor.
bool RingsNest(const eString* a, const eString* b) {
    const eString* x = a;
    do {
        const eString* y = b;
        do {
            if (eIsAncestorOrSelf(x, y) || eIsAncestorOrSelf(y, x)) {
                return true;
            }
            y = y->nextInRing();
        } while (y != b);
        x = x->nextInRing();
    } while (x != a);
    return false;
}

void Reader::readLinks(eExpr* root) {
    while (peek() == '`') {
        next();
        if (next() != 'c') {
            bad();
        }
        const auto first = readPath();
        const auto second = first ? readPath() : std::nullopt;
        skipRecord();
        if (!first || !second) {
            continue;
        }
        eString* a = stringAtPath(root, *first);
        eString* b = stringAtPath(root, *second);
        // Code no writer makes may link a string to one inside it; such a link is ignored.
        if (a != nullptr && b != nullptr && !RingsNest(a, b)) {
            a->linkBefore(b);
        }
    }
}

OwnedItem Reader::readBlock() {
    lastBackground() = ExprBackground{};
    expect(EXPR_START_MARKER);
    if (peek() == '#') {
        next();
        if (number() > EXPR_CODE_NEWEST_KNOWN && !quiet) {
            xInfoAlert(EncodingTooNewError);
        }
    } else {
        legacy = true;
    }
    OwnedItem root = readRequiredItem();
    readLinks(root.get());
    expect(EXPR_END_MARKER);
    return root;
}

} // namespace

ExprBackground etLastBackground() {
    return lastBackground();
}

OwnedItem etReadExprCode(oIStream& stream) {
    Reader reader(stream, ExprReadContext{});
    return reader.readBlock();
}

OwnedItem etReadExprCodeAgain(std::string_view bytes, const ExprReadContext& context) {
    const ExprBackground kept = lastBackground();
    oIMemoryStream stream(bytes.data(), bytes.size());
    Reader reader(stream, context);
    OwnedItem root = reader.readBlock();
    lastBackground() = kept;
    return root;
}

void etSkipExprCode(oIStream& stream) {
    const ScopedValue<ExprBackground> kept(lastBackground());
    ExprReadContext context;
    context.quiet = true;
    Reader reader(stream, context);
    (void)reader.readBlock();
}

OwnedItem etReadExprCodeBuffer(const char* bytes, size_t length) {
    oIMemoryStream stream(bytes, length);
    return etReadExprCode(stream);
}

// ---------------------------------------------------------------- finding a block

namespace {

constexpr std::string_view B64_TAG = "B64";
constexpr std::string_view HTML_KEYWORD = "exprcode";
constexpr std::string_view B64_ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+@";
constexpr int32_t B64_GROUP = 4;
constexpr int32_t B64_SHIFT_0 = 18;
constexpr int32_t B64_SHIFT_1 = 12;
constexpr int32_t B64_SHIFT_2 = 6;
constexpr int32_t B64_BYTE_0 = 16;

// The HTML attribute form: entities decoded, line ends and backslashes dropped; any other
// "&" sequence ends the text.
std::string fromHtml(std::string_view text) {
    constexpr std::array<std::pair<std::string_view, char>, 4> ENTITIES = {
        {{"&gt;", '>'}, {"&lt;", '<'}, {"&amp;", '&'}, {"&quot;", '"'}}};
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n' || c == '\\') {
            ++i;
            continue;
        }
        if (c != '&') {
            out.push_back(c);
            ++i;
            continue;
        }
        const auto* e = std::find_if(ENTITIES.begin(), ENTITIES.end(), [&](const auto& entity) {
            return text.substr(i).starts_with(entity.first);
        });
        if (e == ENTITIES.end()) {
            break;
        }
        out.push_back(e->second);
        i += e->first.size();
    }
    return out;
}

OwnedItem findIn(std::string_view data);

OwnedItem findInBase64(std::string_view payload) {
    std::string decoded;
    if (!etDecodeBase64(payload, decoded)) {
        return nullptr;
    }
    try {
        const ErrorFrame frame;
        return findIn(decoded);
    } catch (const QvError&) {
        return nullptr;
    }
}

OwnedItem findIn(std::string_view data) {
    const size_t start = data.find(EXPR_START_MARKER);
    if (start == std::string_view::npos) {
        return nullptr;
    }
    const size_t end = data.find(EXPR_END_MARKER, start);
    if (end != std::string_view::npos) {
        const size_t payload = start + EXPR_START_MARKER.size();
        if (data.substr(payload).starts_with(B64_TAG) && payload + B64_TAG.size() <= end) {
            const size_t from = payload + B64_TAG.size();
            return findInBase64(data.substr(from, end - from));
        }
        const std::string_view block = data.substr(start, end + EXPR_END_MARKER.size() - start);
        return etReadExprCodeBuffer(block.data(), block.size());
    }
    if (data.find(HTML_KEYWORD) == std::string_view::npos) {
        return nullptr;
    }
    const std::string converted = fromHtml(data.substr(start));
    return etReadExprCodeBuffer(converted.data(), converted.size());
}

} // namespace

bool etDecodeBase64(std::string_view text, std::string& out) {
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        std::array<int32_t, B64_GROUP> v{};
        int32_t n = 0;
        bool ended = false;
        for (; n < B64_GROUP && i < text.size(); ++n, ++i) {
            if (text[i] == '=' && n >= 2) {
                ended = true;
                break;
            }
            const size_t at = B64_ALPHABET.find(text[i]);
            if (at == std::string_view::npos) {
                return false;
            }
            v[static_cast<size_t>(n)] = static_cast<int32_t>(at);
        }
        if (n < 2) {
            return n == 0;
        }
        // Four six-bit values make three bytes, highest bits first.
        const uint32_t bits = (static_cast<uint32_t>(v[0]) << B64_SHIFT_0) |
                              (static_cast<uint32_t>(v[1]) << B64_SHIFT_1) |
                              (static_cast<uint32_t>(v[2]) << B64_SHIFT_2) |
                              static_cast<uint32_t>(v[3]);
        out.push_back(static_cast<char>((bits >> B64_BYTE_0) & BYTE_MASK));
        if (n >= 3) {
            out.push_back(static_cast<char>((bits >> BITS_PER_BYTE) & BYTE_MASK));
        }
        if (n == B64_GROUP) {
            out.push_back(static_cast<char>(bits & BYTE_MASK));
        }
        if (ended || n < B64_GROUP) {
            return true;
        }
    }
    return true;
}

OwnedItem etFindExprCode(const char* bytes, size_t length) {
    if (bytes == nullptr) {
        return nullptr;
    }
    return findIn(std::string_view(bytes, length));
}

} // namespace qv

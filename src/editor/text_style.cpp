/*
 * Implements text styles whose settings may each hold a value, "unchanged" or "mixed", together
 * with the built-in stored styles and the ladder of font sizes. Layering goes through tsApplyStyle
 * and its counterpart tsStyleDelta, which turn a relative size into ladder steps and back. Text
 * elements keep a packed form that refers to its font by offset into a shared name pool, and
 * unpacking looks the name up again. The ladder is built on first use from the plain stored
 * style's size and then cached, so a change to that size takes effect after tsBuildSizeLadder runs
 * again.
 */
#include "editor/text_style.h"

#include <algorithm>
#include <vector>

#include "framework/compact_int.h"
#include "framework/stream.h"

namespace qv {
namespace {

constexpr size_t POOL_START_ROOM = 10;
// The largest plain size the ladder is built from.
constexpr int32_t LADDER_PLAIN_SIZE_MAX = 32767;

// Names are appended once and never removed, so offsets stay valid for the whole run.
std::vector<char>& namePool() {
    // Created on the first call, so names can be interned at any point of startup. It starts with
    // room but no names; offset 0 goes to the first name interned.
    static std::vector<char> pool = [] {
        std::vector<char> p;
        p.reserve(POOL_START_ROOM);
        return p;
    }();
    return pool;
}

bool isMarker(uint8_t v) {
    return v == FIELD_UNCHANGED || v == FIELD_MIXED;
}

// Fields that are applied, merged and compared on their own (the italic field is derived).
constexpr std::array<size_t, 6> INDEPENDENT_FIELDS = {0, 2, 3, 4, 5, 6};

// Any mode other than upright turns the field on, and that includes the marker values. That is why
// tsApplyStyle calls this only after checking that the incoming mode is not a marker.
void setDerivedItalic(TextStyle& s) {
    s.fields[FIELD_ITALIC] = s.italicMode() != ITALIC_UPRIGHT ? FIELD_ON : FIELD_OFF;
}

// Lays one size over another. A size of zero or more is in points; a negative one is a marker or a
// number of ladder steps counted from SIZE_UNCHANGED. With a plain size of 12, applying
// SIZE_UNCHANGED + 2 to 12 steps 12, 14, 18.
int32_t applySize(int32_t over, int32_t applied) {
    if (applied >= 0 || applied == SIZE_MIXED) {
        return applied;
    }
    // Positive k climbs and negative k descends, so at most one of the two loops below runs; zero
    // leaves a point size as it is. 64 bits keep the subtraction from overflowing on extreme
    // input.
    const int64_t k = int64_t{applied} - SIZE_UNCHANGED;
    if (over >= 0) {
        // The ladder ends in sizes that step to themselves (6 below, 89 above), so stepping
        // stops there: a step count read from a damaged file may be in the billions.
        int32_t n = over;
        for (int64_t i = 0; i < k; ++i) {
            const int32_t up = tsLargerSize(n);
            if (up == n) {
                break;
            }
            n = up;
        }
        for (int64_t i = 0; i > k; --i) {
            const int32_t down = tsSmallerSize(n);
            if (down == n) {
                break;
            }
            n = down;
        }
        return n;
    }
    // A mixed size gives no point to step from, so the relative size is kept by itself.
    if (over == SIZE_MIXED) {
        return applied;
    }
    // Relative over relative: the steps add up. The sum stays a relative size, never a point
    // size or the mixed marker, however far out the two came in.
    const int64_t sum = int64_t{over} + k;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, int64_t{SIZE_MIXED} + 1, -1));
}

// Inverse of applySize for point sizes. With a plain size of 12, own 18 over base 12 is two steps
// and gives SIZE_UNCHANGED + 2, while 12 over 18 gives SIZE_UNCHANGED - 2. A size that is not on
// the ladder, such as 13, stays absolute because no step count can reproduce it.
int32_t sizeDelta(int32_t own, int32_t base) {
    // Steps cannot be counted from or to a relative or mixed size, so equality is the only
    // relation tested here.
    if (own < 0 || base < 0) {
        return own == base ? SIZE_UNCHANGED : own;
    }
    if (own < base) {
        const int32_t k = tsSizeSteps(base, own);
        return k >= 0 ? SIZE_UNCHANGED - k : own;
    }
    const int32_t k = tsSizeSteps(own, base);
    return k >= 0 ? SIZE_UNCHANGED + k : own;
}

struct Ladder {
    std::vector<int32_t> sizes;
};

// tsBuildSizeLadder fills the sizes through this accessor; going through ladderSizes instead would
// recurse while the ladder is still empty.
Ladder& ladder() {
    static Ladder l;
    return l;
}

const std::vector<int32_t>& ladderSizes() {
    if (ladder().sizes.empty()) {
        tsBuildSizeLadder();
    }
    return ladder().sizes;
}

// One built-in stored style; FIELD_UNCHANGED leaves a setting as the unchanged style has it.
struct StoredRow {
    const char* font = "*";
    int32_t size = SIZE_UNCHANGED;
    char key = ' ';
    bool named = false;
    bool allOff = false; // every face off, upright, measured by font metrics
    uint8_t bold = FIELD_UNCHANGED;
    uint8_t italicMode = FIELD_UNCHANGED;
    // Held apart from the mode because a row can set the field alone. The Symbol row with key 'W'
    // turns it on and leaves the mode unchanged: tsMatchStyle then tests the field, while
    // tsApplyStyle, which takes italics from the mode, passes it over.
    uint8_t italicField = FIELD_UNCHANGED;
    uint8_t underline = FIELD_UNCHANGED;
    uint8_t measure = FIELD_UNCHANGED;
};

constexpr uint8_t U = FIELD_UNCHANGED;
constexpr int32_t PLAIN_POINTS = 12;
constexpr int32_t PALETTE_POINTS = 24;
constexpr int32_t ONE_UP = SIZE_UNCHANGED + 1;
constexpr int32_t ONE_DOWN = SIZE_UNCHANGED - 1;

// Entries 0 to 16; the rest are empty.
constexpr std::array<StoredRow, 17> BUILT_IN_STYLES = {{
    {"Times", PLAIN_POINTS, 'D', false, true, U, U, U, U, U},
    {"Symbol", SIZE_UNCHANGED, 'W', true, false, U, U, FIELD_ON, U, U},
    {"Symbol", SIZE_UNCHANGED, 'w', true, true, U, U, U, U, U},
    {"*", SIZE_UNCHANGED, 'P', false, true, U, U, U, U, U},
    {"*", SIZE_UNCHANGED, 'B', false, false, FIELD_ON, U, U, U, U},
    {"*", SIZE_UNCHANGED, 'I', false, false, U, ITALIC_ON, FIELD_ON, U, U},
    {"*", ONE_UP, '+', false, false, U, U, U, U, U},
    {"*", ONE_DOWN, '-', false, false, U, U, U, U, U},
    {"*", SIZE_UNCHANGED, 'b', false, false, FIELD_OFF, U, U, U, U},
    {"*", SIZE_UNCHANGED, 'i', false, false, U, ITALIC_UPRIGHT, FIELD_OFF, U, U},
    {"*", SIZE_UNCHANGED, 'v', false, false, U, U, U, U, 0},
    {"Times", SIZE_UNCHANGED, 'T', false, false, U, U, U, U, U},
    {"*", SIZE_UNCHANGED, 'U', false, false, U, U, U, FIELD_ON, U},
    {"*", SIZE_UNCHANGED, 'W', true, false, FIELD_ON, ITALIC_ON, FIELD_ON, U, U},
    {"*", SIZE_UNCHANGED, ' ', false, false, U, U, U, U, U},
    {"*", SIZE_UNCHANGED, ' ', false, false, U, U, U, U, U},
    {"Times", PALETTE_POINTS, ' ', false, true, U, U, U, U, U},
}};

TextStyle storedEntry(const StoredRow& row) {
    TextStyle s = tsUnchangedStyle();
    s.setName(row.font);
    s.size = row.size;
    s.keyLetter = row.key;
    s.named = row.named ? 1 : 0;
    // Runs before the single settings so that a row could switch everything off and still set one
    // face.
    if (row.allOff) {
        s.fields.fill(FIELD_OFF);
        s.setItalicMode(ITALIC_UPRIGHT);
        s.setMeasureMode(0);
    }
    const auto set = [](uint8_t& field, uint8_t value) {
        field = value == U ? field : value;
    };
    set(s.fields[FIELD_BOLD], row.bold);
    set(s.fields[FIELD_ITALIC], row.italicField);
    set(s.fields[FIELD_UNDERLINE], row.underline);
    if (row.italicMode != U) {
        s.setItalicMode(row.italicMode);
    }
    if (row.measure != U) {
        s.setMeasureMode(row.measure);
    }
    return s;
}

std::array<TextStyle, STORED_STYLE_COUNT> builtInStoredStyles() {
    std::array<TextStyle, STORED_STYLE_COUNT> t{};
    for (size_t i = 0; i < t.size(); ++i) {
        // Slots past the table need the unchanged style, not a zeroed one: a size of 0 counts as a
        // point size and would replace the size it is applied to.
        t[i] = i < BUILT_IN_STYLES.size() ? storedEntry(BUILT_IN_STYLES[i]) : tsUnchangedStyle();
    }
    return t;
}

} // namespace

std::array<TextStyle, STORED_STYLE_COUNT> _storedStyles = builtInStoredStyles();

void tsResetStoredStyles() {
    // Replaces the styles but leaves the cached ladder alone; if the plain size differed,
    // tsBuildSizeLadder has to follow.
    _storedStyles = builtInStoredStyles();
}

namespace {

// A style whose every field holds the same marker: "unchanged" or "mixed".
template <class Name, class Size, class Field>
TextStyle markerStyle(Name name, Size size, Field field) {
    TextStyle s;
    s.setName(name);
    s.size = size;
    s.fields.fill(field);
    s.setItalicMode(field);
    s.setMeasureMode(field);
    s.keyLetter = '0';
    s.named = 0;
    return s;
}

} // namespace

TextStyle tsUnchangedStyle() {
    return markerStyle(FONT_UNCHANGED, SIZE_UNCHANGED, FIELD_UNCHANGED);
}

TextStyle tsMixedStyle() {
    return markerStyle(FONT_MIXED, SIZE_MIXED, FIELD_MIXED);
}

// Clears a style in place. The bit under FLAGS_KEPT_BIT is saved first because the assignment
// overwrites the flags, and the key letter becomes a blank where tsUnchangedStyle gives '0'.
void tsSetUnchanged(TextStyle& s) {
    const uint8_t kept = s.flags & FLAGS_KEPT_BIT;
    s = tsUnchangedStyle();
    s.flags |= kept;
    s.keyLetter = ' ';
}

// Lays t over s: settings that t marks as unchanged or mixed leave s alone, except that size
// follows the rules of applySize. The key letter and the named mark of s are not touched.
void tsApplyStyle(TextStyle& s, const TextStyle& t) {
    if (t.name() != FONT_UNCHANGED && t.name() != FONT_MIXED) {
        s.fontName = t.fontName;
    }
    s.size = applySize(s.size, t.size);
    for (size_t f : INDEPENDENT_FIELDS) {
        if (!isMarker(t.fields[f])) {
            s.fields[f] = t.fields[f];
        }
    }
    if (!isMarker(t.italicMode())) {
        s.setItalicMode(t.italicMode());
        setDerivedItalic(s);
    }
    if (!isMarker(t.measureMode())) {
        s.setMeasureMode(t.measureMode());
    }
}

// Folds t into s, so running it over several styles leaves the settings they share. A setting that
// has become mixed stays mixed: sizes 12 and 14 give SIZE_MIXED, and a later 12 differs from that
// marker too.
void tsMergeMixed(TextStyle& s, const TextStyle& t) {
    if (s.name() != t.name()) {
        s.setName(FONT_MIXED);
    }
    if (s.size != t.size) {
        s.size = SIZE_MIXED;
    }
    for (size_t f : INDEPENDENT_FIELDS) {
        if (s.fields[f] != t.fields[f]) {
            s.fields[f] = FIELD_MIXED;
        }
    }
    // The mode decides for both: when the modes differ, the derived field is marked with it, so
    // the two do not contradict each other.
    if (s.italicMode() != t.italicMode()) {
        s.setItalicMode(FIELD_MIXED);
        s.fields[FIELD_ITALIC] = FIELD_MIXED;
    }
    if (s.measureMode() != t.measureMode()) {
        s.setMeasureMode(FIELD_MIXED);
    }
}

// tsPackStyle runs this on its copy, which keeps the mixed marker out of packed styles.
void tsMixedToUnchanged(TextStyle& s) {
    if (s.name() == FONT_MIXED) {
        s.setName(FONT_UNCHANGED);
    }
    if (s.size == SIZE_MIXED) {
        s.size = SIZE_UNCHANGED;
    }
    for (size_t f : INDEPENDENT_FIELDS) {
        if (s.fields[f] == FIELD_MIXED) {
            s.fields[f] = FIELD_UNCHANGED;
        }
    }
    if (s.italicMode() == FIELD_MIXED) {
        s.setItalicMode(FIELD_UNCHANGED);
        s.fields[FIELD_ITALIC] = FIELD_UNCHANGED;
    }
    if (s.measureMode() == FIELD_MIXED) {
        s.setMeasureMode(FIELD_UNCHANGED);
    }
}

// Reduces s to what must be applied over base to get it back: settings equal to the base become
// unchanged, and a size becomes a step count where the ladder allows it.
void tsStyleDelta(TextStyle& s, const TextStyle& base) {
    if (s.name() == base.name()) {
        s.setName(FONT_UNCHANGED);
    }
    s.size = sizeDelta(s.size, base.size);
    for (size_t f : INDEPENDENT_FIELDS) {
        if (s.fields[f] == base.fields[f]) {
            s.fields[f] = FIELD_UNCHANGED;
        }
    }
    if (s.italicMode() == base.italicMode()) {
        s.setItalicMode(FIELD_UNCHANGED);
        s.fields[FIELD_ITALIC] = FIELD_UNCHANGED;
    }
    if (s.measureMode() == base.measureMode()) {
        s.setMeasureMode(FIELD_UNCHANGED);
    }
}

// Compares name, size, bold, underline and the low seven bits of the flags. The top flag bit, the
// key letter, the named mark and the remaining fields may differ between styles that count as the
// same.
bool tsSameStyle(const TextStyle& s, const TextStyle& t) {
    constexpr uint8_t COMPARED_FLAGS = 0x7F;
    return s.name() == t.name() && s.size == t.size &&
           s.fields[FIELD_BOLD] == t.fields[FIELD_BOLD] &&
           s.fields[FIELD_UNDERLINE] == t.fields[FIELD_UNDERLINE] &&
           (s.flags & COMPARED_FLAGS) == (t.flags & COMPARED_FLAGS);
}

// An unchanged setting in the pattern matches anything; the others must be equal. Sizes are
// compared as stored, so a relative size in the pattern is not resolved against s.
bool tsMatchStyle(const TextStyle& s, const TextStyle& pattern) {
    if (pattern.name() != FONT_UNCHANGED && pattern.name() != s.name()) {
        return false;
    }
    if (pattern.size != SIZE_UNCHANGED && pattern.size != s.size) {
        return false;
    }
    for (size_t f = FIELD_BOLD; f <= FIELD_UNDERLINE; ++f) {
        if (pattern.fields[f] != FIELD_UNCHANGED && pattern.fields[f] != s.fields[f]) {
            return false;
        }
    }
    if (pattern.measureMode() != FIELD_UNCHANGED && pattern.measureMode() != s.measureMode()) {
        return false;
    }
    return pattern.italicMode() == FIELD_UNCHANGED || pattern.italicMode() == s.italicMode();
}

uint32_t tsInternName(std::string_view name) {
    std::vector<char>& pool = namePool();
    // Text elements made one after another mostly share a family: the last one found is
    // looked at first. Names are never removed, so its offset stays good.
    static uint32_t last = UINT32_MAX;
    // The initial UINT32_MAX fails the range test, so no pointer is formed before a name has been
    // found.
    if (last < pool.size() && std::string_view(pool.data() + last) == name) {
        return last;
    }
    size_t at = 0;
    while (at < pool.size()) {
        const std::string_view here(pool.data() + at);
        if (here == name) {
            last = static_cast<uint32_t>(at);
            return last;
        }
        // Names lie end to end, each closed by a zero byte; the extra one steps over that byte to
        // the next name.
        at += here.size() + 1;
    }
    const size_t needed = pool.size() + name.size() + 1;
    if (needed > pool.capacity()) {
        // Adding the old capacity makes the room at least double, so a run of new names does not
        // move the pool each time.
        pool.reserve(needed + pool.capacity());
    }
    const auto offset = static_cast<uint32_t>(pool.size());
    pool.insert(pool.end(), name.begin(), name.end());
    pool.push_back('\0');
    return offset;
}

// The view points into the pool, and interning a new name may move the pool's memory. Use or copy
// it before the next tsInternName; the offset is what can be kept. An offset past the end gives an
// empty name.
std::string_view tsPooledName(uint32_t offset) {
    const std::vector<char>& pool = namePool();
    if (offset >= pool.size()) {
        return {};
    }
    return {pool.data() + offset};
}

// Keeps name, size, bold, underline and flags. The other fields, the key letter and the named mark
// are dropped, and two faces share one byte: bold in bits 0 and 1, underline in bits 2 and 3.
void tsPackStyle(const TextStyle& s, PackedStyle& packed) {
    constexpr uint8_t TWO_BITS = 3;
    constexpr uint8_t UNDERLINE_SHIFT = 2;
    TextStyle n = s;
    tsMixedToUnchanged(n);
    packed.nameOffset = tsInternName(n.name());
    packed.size = n.size;
    packed.faces =
        static_cast<uint8_t>((n.fields[FIELD_BOLD] & TWO_BITS) |
                             ((n.fields[FIELD_UNDERLINE] & TWO_BITS) << UNDERLINE_SHIFT));
    packed.spare = 0;
    packed.flags = n.flags;
}

void tsUnpackStyle(TextStyle& s, const PackedStyle& packed) {
    constexpr uint8_t TWO_BITS = 3;
    constexpr uint8_t UNDERLINE_SHIFT = 2;
    s.setName(tsPooledName(packed.nameOffset));
    s.size = packed.size;
    s.fields.fill(FIELD_OFF);
    s.fields[FIELD_BOLD] = packed.faces & TWO_BITS;
    s.fields[FIELD_UNDERLINE] = (packed.faces >> UNDERLINE_SHIFT) & TWO_BITS;
    s.flags = packed.flags;
    // The italic field is not packed, so it is worked out again from the mode, after the flags
    // have been restored.
    setDerivedItalic(s);
}

PackedStyle tsPacked(const TextStyle& s) {
    PackedStyle p;
    tsPackStyle(s, p);
    return p;
}

TextStyle tsUnpacked(const PackedStyle& packed) {
    // Unpacking does not set the key letter or the named mark; starting from the unchanged style
    // gives them defined values.
    TextStyle s = tsUnchangedStyle();
    tsUnpackStyle(s, packed);
    return s;
}

// The reads follow the order of the values in the stream, so they cannot be rearranged.
void tsReadStyle(oIStream& stream, TextStyle& s) {
    constexpr int32_t THREE_BITS = 7;
    constexpr int32_t IGNORED_VALUES = 3;
    s.keyLetter = static_cast<char>(oReadCompactInt(stream));
    s.named = static_cast<uint8_t>(oReadCompactInt(stream));
    s.setMeasureMode(static_cast<uint8_t>(oReadCompactInt(stream) & THREE_BITS));
    // These values are unused but must be consumed, or the fields after them would be read from
    // the wrong place.
    for (int32_t i = 0; i < IGNORED_VALUES; ++i) {
        (void)oReadCompactInt(stream);
    }
    s.fields[FIELD_BOLD] = static_cast<uint8_t>(oReadCompactInt(stream));
    s.setItalicMode(static_cast<uint8_t>(oReadCompactInt(stream)));
    setDerivedItalic(s);
    s.fields[FIELD_UNDERLINE] = static_cast<uint8_t>(oReadCompactInt(stream));
    for (size_t f = FIELD_UNDERLINE + 1; f < STYLE_FIELD_COUNT; ++f) {
        s.fields[f] = static_cast<uint8_t>(oReadCompactInt(stream));
    }
    s.size = oReadCompactInt(stream);
    std::array<char, FONT_NAME_ROOM> line{};
    const int32_t stored = stream.getLine(line.data(), line.size(), '\n');
    s.setName(line.data());
    // A longer name is cut; the rest of its line is not a record of its own.
    if (static_cast<size_t>(stored) == FONT_NAME_MAX) {
        // The end-of-stream test stops the loop when the last line has no newline.
        for (int32_t c = stream.getChar(); c != '\n' && c != END_OF_STREAM; c = stream.getChar()) {
        }
    }
}

namespace {

// One slot of the base sizes (D, 14, 18, 20); u counts down from 0 and wraps modulo 4.
size_t baseIndex(int32_t u) {
    // The remainder of a negative number is zero or negative in C++, so 4 is added before the
    // second one: -1 gives 3, -3 gives 1 and -4 gives 0.
    return static_cast<size_t>(((u % 4) + 4) % 4);
}

} // namespace

void tsBuildSizeLadder() {
    // A plain size far beyond any font (from damaged settings) would overflow the doubling
    // below; no ladder entry above 89 is ever handed out anyway.
    const int32_t plain = std::clamp(_storedStyles[STYLE_PLAIN].size, 1, LADDER_PLAIN_SIZE_MAX);
    constexpr int32_t BASE_1 = 14;
    constexpr int32_t BASE_2 = 18;
    constexpr int32_t BASE_3 = 20;
    const std::array<int32_t, 4> bases = {plain, BASE_1, BASE_2, BASE_3};
    // How far the ladder reaches below the plain size.
    int32_t v = LADDER_MIN_SIZE;
    int32_t u = 0;
    if (plain > LADDER_MIN_SIZE) {
        // Counts the slots needed below the plain size, doubling v once per round of four bases.
        // For plain 12, v becomes 12 at once, then u passes 20, 18 and 14 and stops at -4, where
        // 12 is no longer below 12. That makes nine entries.
        do {
            if (baseIndex(u) == 0) {
                v *= 2;
            }
            --u;
        } while (v < bases[baseIndex(u)]);
    }
    // u <= 0: the ladder has 5 - u entries, the top one at index 4 - u.
    const size_t below = static_cast<size_t>(-static_cast<int64_t>(u));
    const size_t n = below + 5;
    const size_t top = below + 4;
    std::vector<int32_t> e(n, 0);
    e[top] = 2 * plain;
    e[top - 1] = BASE_3;
    e[top - 2] = BASE_2;
    e[top - 3] = BASE_1;
    size_t lowest = 0;
    // Fills downwards, each entry half of the one four places above. For plain 12 the top entries
    // 14, 18, 20, 24 yield 12, 10, 9, 7 and 6.
    for (auto k = static_cast<int32_t>(-u); k >= 0; --k) {
        const auto i = static_cast<size_t>(k);
        int32_t value = e[i + 4] / 2;
        if (value >= e[i + 1]) {
            // Keeps the filled entries strictly ascending, as the binary searches need. For plain
            // 15, half of 30 is 15, which is not below 14, so 13 is stored.
            value = e[i + 1] - 1;
        }
        if (value < LADDER_MIN_SIZE + 1) {
            e[i] = LADDER_MIN_SIZE;
            // The ladder starts at the first entry to reach the minimum. For plain 15 that is
            // index 1, and the unused slot 0 is cut off below.
            lowest = i;
            break;
        }
        e[i] = value;
    }
    ladder().sizes.assign(e.begin() + static_cast<std::ptrdiff_t>(lowest), e.end());
}

// The view refers to the cached sizes, so it holds until the ladder is built again.
std::basic_string_view<int32_t> tsSizeLadder() {
    const std::vector<int32_t>& sizes = ladderSizes();
    return {sizes.data(), sizes.size()};
}

int32_t tsLargerSize(int32_t n) {
    if (n >= LADDER_MAX_SIZE) {
        return LADDER_MAX_SIZE;
    }
    const std::vector<int32_t>& e = ladderSizes();
    int32_t f = 1;
    // Sizes above the top are halved into the ladder and the answer is scaled back by f. With the
    // ladder for plain 12, 28 becomes 14 with f = 2, the next entry is 18, and the result is 36;
    // 24 itself is the top and gives 2 * 14 = 28.
    while (n > e.back()) {
        n /= 2;
        f *= 2;
    }
    const auto above = std::upper_bound(e.begin(), e.end(), n);
    // Past the top the ladder repeats doubled: twice the entry four below the top, the top
    // counted as the first.
    const int64_t result = above != e.end() ? int64_t{*above} * f
                                            : int64_t{f} * 2 * e[e.size() >= 4 ? e.size() - 4 : 0];
    return result >= LADDER_MAX_SIZE || result <= 0 ? LADDER_MAX_SIZE
                                                    : static_cast<int32_t>(result);
}

int32_t tsSmallerSize(int32_t n) {
    const std::vector<int32_t>& e = ladderSizes();
    const int32_t original = n;
    int32_t f = 1;
    while (n > e.back()) {
        n /= 2;
        f *= 2;
    }
    // Finds the first entry not below n, so the one before it is strictly smaller: 14 and 13 both
    // step down to 12 on the ladder for plain 12.
    const auto below = std::lower_bound(e.begin(), e.end(), n);
    if (below == e.begin()) {
        return std::max(original - 1, LADDER_MIN_SIZE);
    }
    return std::clamp(*(below - 1) * f, LADDER_MIN_SIZE, LADDER_MAX_SIZE);
}

// Counts the steps from small up to big, or answers -1 when no count fits. For plain 12, 12 to 18
// is 2.
int32_t tsSizeSteps(int32_t big, int32_t small) {
    // A size is on the ladder if stepping away and back returns to it. 13 fails as the big size:
    // down to 12, then up to 14.
    if (small != tsSmallerSize(tsLargerSize(small)) || big != tsLargerSize(tsSmallerSize(big))) {
        return -1;
    }
    int32_t steps = 0;
    int32_t at = small;
    while (at < big) {
        const int32_t next = tsLargerSize(at);
        // At the upper limit a step returns the same size; without this test the loop would not
        // end for a larger big.
        if (next <= at) {
            return -1;
        }
        at = next;
        ++steps;
    }
    return at == big ? steps : -1;
}

} // namespace qv

// Size routines of the leaves: numbers with a raised exponent, names with accents,
// variables, placeholders and pattern letters.

#include <algorithm>
#include <array>
#include <string>

#include "display/decl_name_size.h"
#include "display/disp_metrics.h"
#include "display/layout.h"
#include "display/leaf_text.h"
#include "display/math_text.h"
#include "display/notebook_fonts.h"
#include "display/size_routines.h"
#include "framework/measure_port.h"
#include "framework/zone.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/settings.h"

namespace qv {
namespace {

constexpr size_t SUFFIX_LENGTH = 3;
// The position gives the accent: entry k becomes AccentKind value k + 1, so the order must follow
// that enum, and each entry must have SUFFIX_LENGTH letters.
constexpr std::array<std::string_view, 11> ACCENT_SUFFIXES = {
    "DOT", "DDT", "TIL", "VEC", "DVE", "BAR", "HAT", "ARC", "DDD", "BVE", "DBA"};

// Pattern letters are drawn hollow with a shadow: 5 pixels more than the letter, 3 taller.
constexpr int32_t PATTERN_EXTRA_WIDTH = 5;
constexpr int32_t PATTERN_EXTRA_HEIGHT = 3;
// Accents stand 3 units above the name; arrows over a tall letter 2 more.
constexpr int32_t ACCENT_ROOM_UNITS = 3;
constexpr int32_t TALL_ARROW_UNITS = 2;
constexpr int32_t SCALE_SIXTEENTHS = 16;

int32_t DisplayDigits() {
    const int32_t digits = _curSettingsRec != nullptr ? _curSettingsRec->displayDigits : 0;
    // Zero, negative and too large settings give the maximum, as does having no settings record.
    return digits >= 1 && digits <= MAX_DISPLAY_DIGITS ? digits : MAX_DISPLAY_DIGITS;
}

// Ink ascent of a text in the level-0 text font.
int32_t InkAscent(std::string_view text, oZone* zone = nullptr) {
    oZone out;
    const int32_t ascent = _drawPane->measureString(text, _textFonts[0], out);
    if (zone != nullptr) {
        *zone = out;
    }
    return ascent;
}

struct Tallness {
    bool first = false;
    bool last = false;
};

// Lowers the accent of names without capitals and answers whether the first and last
// letters reach the name's full height.
Tallness AdjustForInk(const std::string& shown, Measure& m) {
    oZone x;
    InkAscent("X", &x);
    const int32_t nameAscent = InkAscent(shown);
    Tallness tall;
    // Height and baseline drop by the same amount, so the part below the axis stays as it was.
    // With a scale of 32, a unit of 2, an X bottom of 12 and a name ascent of 9, perPoint is 2 and
    // the drop is 2 * 3 / 2 = 3. The floor of 1 keeps a scale below 16 from dividing by zero.
    if (nameAscent != x.bottom) {
        const int32_t u = _dispMetrics[M_UNIT];
        const int32_t perPoint = std::max(1, _dispMetrics[M_SCALE] / SCALE_SIXTEENTHS);
        const int32_t drop = u * (x.bottom - nameAscent) / perPoint;
        m.height -= drop;
        m.baseline -= drop;
    } else if (IsSingleLetterName(shown)) {
        return tall;
    }
    tall.first = InkAscent(shown.substr(0, 1)) >= nameAscent;
    // The name must not be empty here, or size() - 1 would wrap around; NameMeasure checks that
    // before it calls.
    tall.last = InkAscent(shown.substr(shown.size() - 1)) >= nameAscent;
    return tall;
}

// The vector looks at the last letter, the left arrow at the first and the double arrow at either.
// With a unit of 2 their room is 6, or 10 over a tall letter.
int32_t AccentRoom(AccentKind kind, Tallness tall) {
    const int32_t u = _dispMetrics[M_UNIT];
    const int32_t quarterScale = _dispMetrics[M_QUARTER_SCALE];
    const int32_t room = ACCENT_ROOM_UNITS * u;
    const int32_t tallExtra = TALL_ARROW_UNITS * u;
    switch (kind) {
    case AccentKind::NONE:
        return 0;
    case AccentKind::DOT:
    case AccentKind::DOUBLE_DOT:
    case AccentKind::BAR:
    case AccentKind::TRIPLE_DOT:
    case AccentKind::DOUBLE_BAR:
        return room;
    case AccentKind::TILDE:
        return u + quarterScale;
    case AccentKind::HAT:
    case AccentKind::ARC:
        return quarterScale;
    case AccentKind::VECTOR:
        return room + (tall.last ? tallExtra : 0);
    case AccentKind::DOUBLE_ARROW:
        return room + (tall.first || tall.last ? tallExtra : 0);
    case AccentKind::LEFT_ARROW:
        return room + (tall.first ? tallExtra : 0);
    }
    return 0;
}

Measure NameMeasure(const std::string& name, int32_t level) {
    const NameAccent accent = FindNameAccent(name);
    const bool single = IsSingleLetterName(accent.shown);
    TextBox box;
    MathTextBox(level, single ? _varFonts : _textFonts, accent.shown, box);
    const int32_t u = _dispMetrics[M_UNIT];
    Measure m;
    // For text 30 wide, an eighth of 2 and a unit of 1, a longer name gets 30 + 4 + 2 + 2 = 38 and
    // a single letter 37.
    m.width = box.right - box.left + 2 * EighthFontPx(level) + (single ? u : 2 * u) + 2;
    m.height = box.bottom - box.top;
    m.baseline = box.baseline;
    if (accent.kind != AccentKind::NONE && !accent.shown.empty()) {
        const Tallness tall = AdjustForInk(accent.shown, m);
        const int32_t room = AccentRoom(accent.kind, tall);
        m.height += room;
        m.baseline += room;
    }
    return m;
}

// The declared name's node, parentheses around it unwrapped.
MathObj DeclaredName(MathObj decl) {
    MathObj name = SubObjCount(decl) > 0 ? GetSubObj(decl, 0) : nullptr;
    // Nested parentheses are followed down to what they enclose. An empty slot ends in null, and
    // parentheses without a child are returned as they stand.
    while (name != nullptr && ObjType(name) == OBJ_PAREN && SubObjCount(name) > 0) {
        name = GetSubObj(name, 0);
    }
    return name;
}

} // namespace

NameAccent FindNameAccent(std::string_view name) {
    NameAccent result{std::string(name.substr(0, MAX_SHOWN_NAME)), AccentKind::NONE};
    for (size_t k = 0; k < ACCENT_SUFFIXES.size(); ++k) {
        const std::string_view suffix = ACCENT_SUFFIXES[k];
        // The name was cut to MAX_SHOWN_NAME first, so a suffix past the cut has no effect. The
        // size test leaves at least one letter: a name that is just DOT stays whole. One suffix at
        // most is taken, so xDOTBAR becomes xDOT with the accent of BAR; without the break, a
        // later entry could match what is left.
        if (result.shown.size() > SUFFIX_LENGTH && result.shown.ends_with(suffix)) {
            result.shown.resize(result.shown.size() - SUFFIX_LENGTH);
            result.kind = static_cast<AccentKind>(k + 1);
            break;
        }
    }
    return result;
}

std::string NumberText(MathObj obj) {
    switch (ObjType(obj)) {
    case OBJ_INT:
        return FormatIntText(IntObjValue(obj));
    case OBJ_REAL:
        return FormatRealText(RealObjValue(obj), /*keepE=*/false, RealTextMode::DISPLAY,
                              DisplayDigits());
    default:
        return ObjText(obj);
    }
}

ShownNumber ShowNumber(MathObj obj) {
    ShownNumber shown;
    shown.text = NumberText(obj);
    shown.mark = shown.text.find(MATH_EXPONENT_MARK);
    // The mantissa keeps the exponent mark itself: with the mark at index 3 it is the first 4
    // characters. The length limit then cuts from the end.
    shown.mantissa = shown.hasExponent() ? shown.text.substr(0, shown.mark + 1) : shown.text;
    if (shown.mantissa.size() > MAX_SHOWN_MANTISSA) {
        shown.mantissa.resize(MAX_SHOWN_MANTISSA);
    }
    return shown;
}

void SizeNumber(MathObj obj) {
    const int32_t l = _sizeLevel;
    const ShownNumber shown = ShowNumber(obj);
    TextBox box;
    MathTextBox(l, _textFonts, shown.mantissa, box);
    // Taken before the exponent can raise the box's top, because the baseline is counted from the
    // final top. For a mantissa from 0 to 20 with baseline 10 and an exponent from -8 to 8, dy is
    // 5, the top becomes -3, and the number is 23 high with its baseline at 13.
    const int32_t axis = box.top + box.baseline;
    const int32_t glyphLine = box.top + box.second;
    if (shown.hasExponent()) {
        TextBox exponent;
        exponent.left = box.right;
        MathTextBox(2, _textFonts, shown.exponent(), exponent);
        // The exponent's axis goes halfway up the mantissa's top half.
        const int32_t dy = box.top + box.baseline / 2;
        box.right = exponent.right;
        box.top = std::min(box.top, exponent.top + dy);
        box.bottom = std::max(box.bottom, exponent.bottom + dy);
    }
    Measure m{box.bottom - box.top, box.right - box.left, axis - box.top};
    if (_curSettingsRec != nullptr && _curSettingsRec->digitsDescend == 0) {
        // Ends the box at the glyph line, which changes the descent and leaves the baseline alone.
        m.height = glyphLine - box.top;
    }
    SetMeasure(m);
}

void SizeName(MathObj obj) {
    SetMeasure(NameMeasure(ObjText(obj), _sizeLevel));
}

void SizeVariable(MathObj obj) {
    const int32_t l = _sizeLevel;
    const MathObj decl = getvardef(obj);
    const MathObj name = decl != nullptr ? DeclaredName(decl) : nullptr;
    if (name == nullptr || ObjType(name) != OBJ_NAME) {
        // Without a declaration that has a plain name, the variable takes a square of the font
        // size with no descent.
        const int32_t f = FontPx(l);
        SetMeasure(Measure{f, f, f});
        return;
    }
    if (DeclFields(decl).sizesValid == 0) {
        // Sizes are measured at first use and then shared by the variables of this declaration, so
        // a change of its name has to reset sizesValid. The parenthesis style is put back because
        // the layout in progress still counts on it.
        const int32_t style = _dispMetrics[M_PAREN_STYLE];
        MeasureDeclName(decl, _drawPane);
        _dispMetrics[M_PAREN_STYLE] = style;
    }
    const auto& sizes = DeclFields(decl).nameSizes[static_cast<size_t>(std::clamp(l, 0, 2))];
    SetMeasure(Measure{sizes[0], sizes[1], sizes[2]});
}

void SizePlaceholder(MathObj /*obj*/) {
    const int32_t l = _sizeLevel;
    TextBox box;
    MathTextBox(l, _patternFonts, "?", box);
    SetMeasure(Measure{box.baseline + HalfFontPx(l), box.right - box.left, box.baseline});
}

void SizePatternLetter(MathObj obj) {
    const int32_t l = _sizeLevel;
    TextBox box;
    MathTextBox(l, _patternFonts, ObjText(obj), box);
    // The extra height goes below the baseline, which is not moved.
    SetMeasure(Measure{box.bottom - box.top + PATTERN_EXTRA_HEIGHT,
                       box.right - box.left + 2 * EighthFontPx(l) + PATTERN_EXTRA_WIDTH,
                       box.baseline});
}

} // namespace qv

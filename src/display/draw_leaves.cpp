// Draw routines of the leaves: numbers with a raised exponent, names with their accents,
// variables, placeholders and pattern letters.

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/draw_routines.h"
#include "display/leaf_text.h"
#include "display/math_text.h"
#include "display/notebook_fonts.h"
#include "framework/graph_port.h"
#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"

namespace qv {
namespace {

// Horn quadrants: upper right, lower right, lower left, upper left.
constexpr int32_t HORN_UPPER_RIGHT = 1;
constexpr int32_t HORN_LOWER_RIGHT = 2;
constexpr int32_t HORN_LOWER_LEFT = 3;
constexpr int32_t HORN_UPPER_LEFT = 4;
constexpr int32_t TRIPLE_DOTS = 3;
// The smooth tilde: four quarter arcs between these many units left and right of the centre.
constexpr int32_t TILDE_OUTER_UNITS = 7;
constexpr int32_t TILDE_INNER_UNITS = 3;
// The small tilde: a polyline through these points, in units from its start.
constexpr std::array<oPoint, 6> SMALL_TILDE = {oPoint{1, -1}, oPoint{2, -1}, oPoint{3, 0},
                                               oPoint{4, 1},  oPoint{5, 1},  oPoint{6, 0}};
// Pattern letters are outlined one pixel around.
constexpr int32_t OUTLINE_OFFSET = 1;

// Read from M at each call and not cached, so strokes follow whatever unit the metrics hold at
// that moment.
int32_t Unit() {
    return M[M_UNIT];
}

// Left and right are both x, so the box starts with no width; a caller that needs the run's extent
// has to measure it with MathTextBox. The baseline is an offset from the top, not an absolute
// position.
TextBox ObjTextBox(int32_t x) {
    return TextBox{x, M[M_ABS_TOP], x, M[M_ABS_BOTTOM], M[M_ABS_BASELINE], M[M_ABS_SECOND]};
}

// Joins the points into one open path between startLine and endLine. The first point just moves
// the pen, so a single point draws no line.
void Stroke(std::initializer_list<oPoint> points) {
    oGraphPort& p = *_curPort;
    p.startLine(Unit());
    bool first = true;
    for (const oPoint& pt : points) {
        if (first) {
            p.moveTo(pt.x, pt.y);
            first = false;
        } else {
            p.lineTo(pt.x, pt.y);
        }
    }
    p.endLine();
}

// Takes the corner, not the centre: with a unit of 1, Dot(10, 5) fills the zone from 10 to 12 and
// from 5 to 7.
void Dot(int32_t left, int32_t top) {
    const int32_t d = 2 * Unit();
    _curPort->paintCircle(oZone{left, top, left + d, top + d, 0, 0});
}

void Horn(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t quadrant) {
    _curPort->paintHorn(oZone{left, top, right, bottom, 0, 0}, Unit(), quadrant, 0);
}

// The run an accent stands over: its left, the end of the accent, its top.
struct AccentSpan {
    int32_t x0 = 0;
    int32_t x1 = 0;
    int32_t top = 0;
    [[nodiscard]] int32_t centre() const { return (x0 + x1) / 2; }
    [[nodiscard]] int32_t width() const { return x1 - x0; }
};

// The tip is at (x, y) and direction is 1 for right or -1 for left. With a unit of 1, x = 20 and
// direction 1, both wings start at 18, two pixels above and below y.
void DrawArrowHead(int32_t x, int32_t y, int32_t direction) {
    const int32_t a = 2 * Unit();
    Stroke({oPoint{x - direction * a, y - a}, oPoint{x, y}, oPoint{x - direction * a, y + a}});
}

// The smooth form has a fixed width of 14 units about the centre, so it needs a run wide enough to
// carry it. With a unit of 1, a width of 12 gives 3 > 2 and takes the arcs, while 11 gives 2 and
// falls to the polyline.
void DrawTilde(const AccentSpan& s) {
    const int32_t u = Unit();
    const int32_t c = s.centre();
    const int32_t t = s.top;
    if (s.width() / 4 > 2 * u) {
        const int32_t low = t + u + M[M_QUARTER_SCALE];
        const int32_t outer = TILDE_OUTER_UNITS * u;
        const int32_t inner = TILDE_INNER_UNITS * u;
        Horn(c - outer, t, c - inner, t + inner, HORN_UPPER_LEFT);
        // The second and third arcs start one unit before the previous one ends, which keeps the
        // curve joined. With u = 1 and c = 20 the four arcs span 13 to 17, 16 to 20, 19 to 23 and
        // 23 to 27.
        Horn(c - inner - u, t, c, t + inner, HORN_LOWER_LEFT);
        Horn(c - u, t + 2 * u, c + inner, low, HORN_UPPER_RIGHT);
        Horn(c + inner, t + 2 * u, c + outer, low, HORN_LOWER_RIGHT);
        return;
    }
    const int32_t y = t + 2 * u;
    oGraphPort& p = *_curPort;
    p.startLine(u);
    p.moveTo(s.x0, y);
    // Steps are offsets from the start point, not from the previous point, so the mark is six
    // units wide whatever the run's width.
    for (const oPoint step : SMALL_TILDE) {
        p.lineTo(s.x0 + step.x * u, y + step.y * u);
    }
    p.endLine();
}

// A count of 2 draws two dots; any other count draws three.
void DrawDots(const AccentSpan& s, int32_t count) {
    const int32_t u = Unit();
    if (count == 2) {
        const int32_t g = s.width();
        const int32_t d = std::max(u, g / 3);
        // The pair moves in by one gap when the run has room for it. With u = 1, a width of 12
        // gives d = 4 and dots at x0 + 4 and x0 + 10, the second ending at the run's end; a width
        // of 9 gives d = 3 and 9 < 10, so the pair starts at x0.
        const int32_t first = g < 2 * (d + 2 * u) ? s.x0 : s.x0 + d;
        Dot(first, s.top);
        Dot(first + 2 * u + d, s.top);
        return;
    }
    const int32_t m = std::max(1, s.width() / 4);
    int32_t first = s.x0 - u + m;
    // Narrow runs pull the first dot left so that three dots still fit about the run. With u = 1,
    // a width of 20 gives m = 5 and dots at 4, 11 and 18 from x0; a width of 12 starts at 0, and a
    // width of 8 starts at -1.
    if (s.width() < 4 * u + 3 * m - u) {
        first = s.x0 - u;
    } else if (s.width() < 4 * u + 3 * m) {
        first = s.x0;
    }
    for (int32_t k = 0; k < TRIPLE_DOTS; ++k) {
        Dot(first + k * (2 * u + m), s.top);
    }
}

void DrawAccent(AccentKind kind, const AccentSpan& s) {
    const int32_t u = Unit();
    const int32_t c = s.centre();
    // Two units below the top, which is also the reach of an arrow head's wing, so the upper wings
    // end level with the accent's top.
    const int32_t line = s.top + 2 * u;
    const int32_t quarterScale = M[M_QUARTER_SCALE];
    switch (kind) {
    case AccentKind::NONE:
        return;
    case AccentKind::DOT:
        Dot(c, s.top);
        return;
    case AccentKind::DOUBLE_DOT:
        DrawDots(s, 2);
        return;
    case AccentKind::TRIPLE_DOT:
        DrawDots(s, TRIPLE_DOTS);
        return;
    case AccentKind::TILDE:
        DrawTilde(s);
        return;
    case AccentKind::VECTOR:
    case AccentKind::DOUBLE_ARROW:
    case AccentKind::LEFT_ARROW:
    case AccentKind::BAR:
    case AccentKind::DOUBLE_BAR:
        Stroke({oPoint{s.x0, line}, oPoint{s.x1, line}});
        if (kind == AccentKind::VECTOR || kind == AccentKind::DOUBLE_ARROW) {
            DrawArrowHead(s.x1, line, 1);
        }
        if (kind == AccentKind::LEFT_ARROW || kind == AccentKind::DOUBLE_ARROW) {
            DrawArrowHead(s.x0, line, -1);
        }
        if (kind == AccentKind::DOUBLE_BAR) {
            Stroke({oPoint{s.x0, s.top}, oPoint{s.x1, s.top}});
        }
        return;
    case AccentKind::HAT: {
        // Half the run's width, at least three units, but capped by the quarter scale last, so the
        // cap wins if the two conflict. With u = 1, a width of 10 and a quarter scale of 8, h is 5
        // and the feet stand 6 pixels either side of the centre.
        const int32_t h = std::min(quarterScale, std::max(3 * u, s.width() / 2));
        Stroke(
            {oPoint{c - h - u, s.top + 3 * u}, oPoint{c, s.top}, oPoint{c + u + h, s.top + 3 * u}});
        return;
    }
    case AccentKind::ARC: {
        const int32_t h = std::max(3 * u, s.width() / 2);
        Horn(c - std::min(quarterScale, h) - u, s.top, c, s.top + quarterScale, HORN_UPPER_LEFT);
        Horn(c, s.top, c + quarterScale, s.top + quarterScale, HORN_LOWER_LEFT);
        return;
    }
    }
}

// Draws a name's text from `indent` right of the object's left, then its accent.
void DrawNameText(const std::string& name, int32_t indent) {
    const NameAccent accent = FindNameAccent(name);
    const int32_t l = _sizeLevel;
    const bool single = IsSingleLetterName(accent.shown);
    const LevelFonts& fonts = single ? _varFonts : _textFonts;
    // Single letters use the variable fonts at the plain indent; longer names use the text fonts
    // and start two units further right.
    TextBox run = ObjTextBox(M[M_ABS_LEFT] + indent + (single ? 0 : 2 * Unit()));
    DrawMathText(l, fonts, accent.shown, run);
    if (accent.kind == AccentKind::NONE || accent.shown.empty()) {
        return;
    }
    // Until this call run has equal left and right edges; the accent needs the measured ones.
    MathTextBox(l, fonts, accent.shown, run);
    // The end is drawn in by twice NameIndent(), so the accent stops short of the measured right
    // edge.
    const AccentSpan span{run.left, run.right - 2 * EighthFontPx(l) - 2, run.top};
    DrawAccent(accent.kind, span);
}

int32_t NameIndent() {
    return EighthFontPx(_sizeLevel) + 1;
}

} // namespace

// The mantissa follows the current size level, but the exponent is set at level 2 whatever that
// level is.
void DrawNumber(MathObj obj) {
    const int32_t l = _sizeLevel;
    const ShownNumber shown = ShowNumber(obj);
    const TextBox box = ObjTextBox(M[M_ABS_LEFT]);
    DrawMathText(l, _textFonts, shown.mantissa, box);
    if (!shown.hasExponent()) {
        return;
    }
    TextBox measured;
    MathTextBox(l, _textFonts, shown.mantissa, measured);
    // The exponent's axis lies half the mantissa's axis height above the mantissa's.
    TextBox exponent = box;
    exponent.left = box.left + (measured.right - measured.left);
    // Offsets grow downwards, so subtracting raises the exponent: with box.baseline 12 and a
    // measured baseline of 10, the exponent's axis is at 7.
    exponent.baseline = box.baseline - measured.baseline / 2;
    DrawMathText(2, _textFonts, shown.exponent(), exponent);
}

void DrawName(MathObj obj) {
    DrawNameText(ObjText(obj), NameIndent());
}

void DrawVariable(MathObj obj) {
    const MathObj decl = getvardef(obj);
    MathObj name = decl != nullptr && SubObjCount(decl) > 0 ? GetSubObj(decl, 0) : nullptr;
    while (name != nullptr && ObjType(name) == OBJ_PAREN && SubObjCount(name) > 0) {
        name = GetSubObj(name, 0);
    }
    if (name == nullptr || ObjType(name) != OBJ_NAME) {
        DrawMathText(_sizeLevel, _textFonts, "??", ObjTextBox(M[M_ABS_LEFT] + NameIndent()));
        return;
    }
    // Operators get exactly twice the usual indent. decl cannot be null here, since name was taken
    // from it.
    const int32_t indent =
        DeclKind(decl) == CLASS_OPERATOR ? 2 * EighthFontPx(_sizeLevel) + 2 : NameIndent();
    DrawNameText(ObjText(name), indent);
}

void DrawPlaceholder(MathObj /*obj*/) {
    const int32_t l = _sizeLevel;
    // The clamp keeps the index within the three font sizes for levels outside 0 to 2. drawString
    // gets an absolute y, a quarter font below the object's axis.
    _curPort->drawString("?", _patternFonts[static_cast<size_t>(std::clamp(l, 0, 2))],
                         M[M_ABS_LEFT], M[M_ABS_TOP] + M[M_ABS_BASELINE] + QuarterFontPx(l));
}

void DrawPatternLetter(MathObj obj) {
    const int32_t l = _sizeLevel;
    const int32_t font = _patternFonts[static_cast<size_t>(std::clamp(l, 0, 2))];
    const std::string text = ObjText(obj);
    const int32_t x = M[M_ABS_LEFT] + EighthFontPx(l) + 1;
    const int32_t y = M[M_ABS_TOP] + M[M_ABS_BASELINE] + QuarterFontPx(l);
    oGraphPort& p = *_curPort;
    // Nine copies around the letter and two for its shadow in ink, then the letter itself
    // in the background colour: the letter shows hollow.
    for (int32_t dy = -OUTLINE_OFFSET; dy <= OUTLINE_OFFSET; ++dy) {
        for (int32_t dx = -OUTLINE_OFFSET; dx <= OUTLINE_OFFSET; ++dx) {
            p.drawString(text, font, x + dx, y + dy);
        }
    }
    // The shadow copies lie two pixels down and one and two pixels right, so ink reaches one pixel
    // beyond the outline on those sides.
    p.drawString(text, font, x + OUTLINE_OFFSET, y + 2 * OUTLINE_OFFSET);
    p.drawString(text, font, x + 2 * OUTLINE_OFFSET, y + 2 * OUTLINE_OFFSET);
    const oColor back = p.backColor;
    // Has to come last: any ink copy drawn after it would fill the hollow letter again.
    p.drawDeluxeString(text, font, x, y, &back, TransferMode::TM_COPY);
}

} // namespace qv

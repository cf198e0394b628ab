// Operators between operands: sums, products, negations, ranges, relations and vector
// products, laid out side by side with the operator's text between them.

#include <algorithm>
#include <iterator>
#include <string_view>

#include "display/disp_metrics.h"
#include "display/layout.h"
#include "display/math_text.h"
#include "display/notebook_fonts.h"
#include "display/size_routines.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv {
namespace {

// Gaps are given in sixteenths of the font size.
constexpr int32_t GAP_SIXTEENTHS = 16;

struct TypedOperator {
    char type = OBJ_NO_TYPE;
    OperatorText text;
};

// The closing zero is needed: the table turns these arrays into string_views, which find their
// length by it. The arrays live as long as the program, so returned views stay valid.
constexpr char LESS_EQUAL_TEXT[] = {MATH_LESS_EQUAL, '\0'};
constexpr char GREATER_EQUAL_TEXT[] = {MATH_GREATER_EQUAL, '\0'};
constexpr char NOT_EQUAL_TEXT[] = {MATH_NOT_EQUAL, '\0'};
constexpr char BULLET_TEXT[] = {MATH_BULLET, '\0'};
constexpr char TIMES_TEXT[] = {MATH_TIMES, '\0'};
constexpr char ARROW_TEXT[] = {MATH_RIGHT_ARROW, '\0'};
constexpr char SOLVE_TEXT[] = {MATH_SOLVE_ARROW, '\0'};

constexpr TypedOperator OPERATORS[] = {
    {OBJ_SUM, {"+", 2, 2}},
    {OBJ_PRODUCT, {"", 0, 0}},
    {OBJ_NEG, {"-", 2, 2}},
    {OBJ_RANGE, {"...", 3, 3}},
    {OBJ_EQUAL, {"=", 4, 4}},
    {OBJ_LESS, {"<", 4, 4}},
    {OBJ_GREATER, {">", 4, 4}},
    {OBJ_LESS_EQUAL, {LESS_EQUAL_TEXT, 4, 4}},
    {OBJ_GREATER_EQUAL, {GREATER_EQUAL_TEXT, 4, 4}},
    {OBJ_NOT_EQUAL, {NOT_EQUAL_TEXT, 4, 4}},
    {OBJ_DOT, {BULLET_TEXT, 2, 2}},
    {OBJ_CROSS, {TIMES_TEXT, 2, 2}},
};

// A conclusion whose derivation marks its relation shows an arrow instead of "=".
std::string_view EquationSymbol(MathObj obj) {
    const MathObj parent = ParentOf(obj);
    if (parent == nullptr || ObjType(parent) != OBJ_CONCLUSION) {
        return "=";
    }
    // The first step with either mark decides; a conclusion without one keeps the equals sign.
    for (const auto* step = static_cast<const StepNode*>(StatementFields(parent).steps);
         step != nullptr; step = step->next.get()) {
        if (step->resultMark == STEP_MARK_ROW_REDUCE) {
            return ARROW_TEXT;
        }
        if (step->resultMark == STEP_MARK_NUM_SOLVE) {
            return SOLVE_TEXT;
        }
    }
    return "=";
}

void HideOutside(MathObj child) {
    // An operand outside the shown part of a collapsed list loses its cached box, so opening the
    // list measures it again, and GetObjBox reports it and its contents as not laid out.
    ObjBlock& b = Blk(child);
    b.flags = static_cast<uint8_t>((b.flags | OBJ_HIDDEN) & ~OBJ_LAID_OUT);
    b.box = {};
}

} // namespace

bool OperatorPrecedes(char type, MathObj child, int32_t i) {
    if (i == 0) {
        return type == OBJ_NEG;
    }
    // A negated term brings its own minus, so the sum of a and -b shows a - b. An empty slot still
    // gets the operator.
    return !(type == OBJ_SUM && child != nullptr && ObjType(child) == OBJ_NEG);
}

OperatorText OperatorTextOf(MathObj obj) {
    const char type = ObjType(obj);
    if (type == OBJ_EQUAL) {
        return OperatorText{EquationSymbol(obj), 4, 4};
    }
    for (const TypedOperator& op : OPERATORS) {
        if (op.type == type) {
            return op.text;
        }
    }
    return OperatorText{};
}

void LayoutOperands(MathObj obj, std::string_view symbol, int32_t before, int32_t after) {
    const int32_t l = _sizeLevel;
    const int32_t f = FontPx(l);
    // Each gap is rounded to the nearest pixel on its own: with f = 12, gaps of 4 give (48 + 8) /
    // 16 = 3 each, 6 together.
    const int32_t gaps = (before * f + GAP_SIXTEENTHS / 2) / GAP_SIXTEENTHS +
                         (after * f + GAP_SIXTEENTHS / 2) / GAP_SIXTEENTHS;
    const int32_t w = MathTextWidth(l, _textFonts, symbol);
    const int32_t count = SubObjCount(obj);
    const char type = ObjType(obj);
    int32_t first = 0;
    int32_t last = count - 1;
    if ((Blk(obj).flags & OBJ_COLLAPSED) != 0 && count > 0) {
        // A collapsed list shows just the operand that indent selects, limited to the last one.
        first = std::min<int32_t>(Blk(obj).indent, count - 1);
        last = first;
    }
    int32_t ascent = 0;
    int32_t descent = 0;
    // Sizing and placing are separate passes, because the greatest ascent must be known before an
    // operand can be lowered to the common axis: with ascents of 8 and 12, the first moves down by
    // 4.
    for (int32_t i = first; i <= last; ++i) {
        const Measure m = SizeChildAt(obj, i, l);
        ascent = std::max(ascent, m.baseline);
        descent = std::max(descent, m.descent());
    }
    Blk(obj).flags &= static_cast<uint8_t>(~OBJ_HIDDEN);
    for (int32_t i = 0; i < count; ++i) {
        if ((i < first || i > last) && GetSubObj(obj, i) != nullptr) {
            HideOutside(GetSubObj(obj, i));
        }
    }
    // Hidden operands leave two font sizes of room on their side. When index 1 of three operands
    // is shown, 30 wide, with f = 12, gaps = 4 and w = 8, it starts at 24 + 12 = 36 and ends at
    // 66, and the whole is 66 + 36 = 102 wide.
    int32_t x = first > 0 ? 2 * f : 0;
    for (int32_t i = first; i <= last; ++i) {
        const MathObj child = GetSubObj(obj, i);
        if (OperatorPrecedes(type, child, i)) {
            x += gaps + w;
            if (symbol.empty() && NeedsProductDot(child)) {
                x += QuarterFontPx(l);
            }
        }
        if (child != nullptr) {
            const ObjBlock& b = Blk(child);
            OffsetObj(child, x, ascent - b.box[BOX_BASELINE]);
            // The right edge still includes the operand's parentheses here; SizeExpression narrows
            // the boxes after they have been placed.
            x = Blk(child).box[BOX_RIGHT];
        }
    }
    if (last < count - 1) {
        x += 2 * f + gaps + w;
    }
    SetMeasure(Measure{ascent + descent, x, ascent});
}

void SizeOperands(MathObj obj) {
    const char type = ObjType(obj);
    // The test goes by type and not by symbol, since a product is in the table with an empty text
    // and must still be laid out.
    const bool known = type == OBJ_EQUAL ||
                       std::any_of(std::begin(OPERATORS), std::end(OPERATORS),
                                   [type](const TypedOperator& op) { return op.type == type; });
    if (!known) {
        UnSize(obj);
        return;
    }
    const OperatorText op = OperatorTextOf(obj);
    LayoutOperands(obj, op.symbol, op.before, op.after);
}

} // namespace qv

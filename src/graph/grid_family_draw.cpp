/*
 * Walks a family of grid lines and traces each one into its own sample buffer. ForEachGridLine
 * reads the family's children, steps the tick iterator and asks GridLineStyle for style and colour
 * before calling the visitor; DrawGridFamily is the visitor that draws. GridLineStyle also creates
 * a missing buffer, so it must run before TraceCurve uses that slot.
 */
#include "graph/grid_family_draw.h"

#include <cstdint>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/disp_metrics.h"
#include "framework/graph_port.h"
#include "graph/curve_draw.h"
#include "graph/ticks.h"
#include "math/placeholder.h"
#include "math/store.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "numeric/calc.h"
#include "numeric/evaluate.h"

namespace qv {
namespace {

constexpr int32_t LINE_SAMPLES = 30;
constexpr uint8_t HALF_CHANNEL = 128;

} // namespace

int32_t GridLineStyle(MathObj family, const TickIter& it, oColor& colour) {
    if (it.count >= MAX_GRID_LINES || it.index >= MAX_GRID_LINES) {
        xThrowError(TooManyGridLinesError);
    }
    if (LineBuffer(family, it.index) == nullptr) {
        SetLineBuffer(family, it.index, NewCurveSamples(LINE_SAMPLES));
    }
    const ElemOptions& o = *ElemOptionsOf(family);
    colour = ColourOf(o.colour);
    int32_t style = o.popups[OPT_STYLE].value;
    // Only minor lines in the normal style are toned down; any other chosen style is kept.
    if (!IsMajorGridLine(it) && style == CURVE_STYLE_NORMAL) {
        if (_dispMetrics[M_MARK_PEN] != _dispMetrics[M_HALF_PEN]) {
            style = CURVE_STYLE_LIGHT_GRID;
        } else {
            // Halving and adding 128 moves a channel towards white without overflow: 0 becomes
            // 128, 200 becomes 228, 255 stays 255.
            colour.red = static_cast<uint8_t>(colour.red / 2 + HALF_CHANNEL);
            colour.green = static_cast<uint8_t>(colour.green / 2 + HALF_CHANNEL);
            colour.blue = static_cast<uint8_t>(colour.blue / 2 + HALF_CHANNEL);
        }
    }
    return style;
}

void ForEachGridLine(MathObj family, const GridLineVisit& visit) {
    // Child 4 is read below, hence the minimum of five. This return and the next leave existing
    // buffers untouched.
    if (ElemOptionsOf(family) == nullptr || SubObjCount(family) < 5) {
        return;
    }
    MathObj point = Child(family, 1);
    MathObj line = Child(family, 2);
    MathObj across = Child(family, 3);
    MathObj spacing = Child(family, 4);
    if (HasPlaceholder(line) || HasPlaceholder(across) || HasPlaceholder(spacing) ||
        ObjType(line) != OBJ_EQUAL) {
        return;
    }
    const double step = CalcReal(spacing);
    TickIter it;
    TickSetup(across, it, step);
    // Unbinds the family variable on normal exit and when the visitor throws; an error must not
    // escape the destructor, which would terminate the program.
    struct Unbind {
        MathObj var;
        ~Unbind() {
            if (var == nullptr) {
                return;
            }
            try {
                UnbindVar(var);
            } catch (const QvError&) {
                // Never bound.
            }
        }
    } unbind{it.variable};
    // Checked before the loop, so an oversized family fails before a line is visited.
    if (it.count >= MAX_GRID_LINES) {
        xThrowError(TooManyGridLinesError);
    }
    int32_t used = 0;
    for (int32_t k = 0; TickInRange(it, k); ++k) {
        (void)TickValue(it, k);
        oColor colour{};
        const int32_t style = GridLineStyle(family, it, colour);
        // Each line's point depends on the family value, bound now.
        visit(k, point, line, style, colour);
        used = k + 1;
    }
    // Lines no longer in the family are freed.
    for (int32_t k = used; k < LineTableCapacity(family); ++k) {
        // Stops at the first empty slot, so buffers must be contiguous: with eight filled and five
        // now used, slots 5 to 7 are freed.
        if (LineBuffer(family, k) == nullptr) {
            break;
        }
        SetLineBuffer(family, k, nullptr);
    }
}

void DrawGridFamily(MathObj family) {
    ForEachGridLine(family, [family](int32_t k, MathObj point, MathObj line, int32_t style,
                                     const oColor& colour) {
        TraceCurve(LineBuffer(family, k), point, line, colour, style);
    });
}

} // namespace qv

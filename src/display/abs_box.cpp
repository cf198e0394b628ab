/*
 * Moves the shared absolute box from a parent to its child, and holds press points within an
 * expression's width.
 */
#include "display/abs_box.h"

#include <algorithm>

#include "display/layout.h"
#include "math/store.h"

namespace qv {

void EnterObjBox(MathObj obj) {
    auto& m = _dispMetrics;
    const ObjBlock& b = Blk(obj);
    // Copied first: all four edges are offsets from the parent's corner, which the next lines
    // overwrite.
    const int32_t left = m[M_ABS_LEFT];
    const int32_t top = m[M_ABS_TOP];
    m[M_ABS_LEFT] = left + b.box[BOX_LEFT];
    m[M_ABS_TOP] = top + b.box[BOX_TOP];
    m[M_ABS_RIGHT] = left + b.box[BOX_RIGHT];
    m[M_ABS_BOTTOM] = top + b.box[BOX_BOTTOM];
    m[M_ABS_BASELINE] = b.box[BOX_BASELINE];
    m[M_ABS_SECOND] = b.box[BOX_SECOND];
}

PressPoints PressOntoExpr(MathObj expr, oPoint a, oPoint b) {
    const ObjBlock& e = Blk(expr);
    const int32_t low = M[M_ABS_LEFT] + e.box[BOX_LEFT] + M[M_DOUBLE_UNIT];
    // A narrow expression could put high below low, which std::clamp does not allow.
    const int32_t high = std::max(low, M[M_ABS_LEFT] + e.box[BOX_RIGHT] - M[M_UNIT]);
    a.x = std::clamp(a.x, low, high);
    b.x = std::clamp(b.x, low, high);
    return {a, b};
}

} // namespace qv

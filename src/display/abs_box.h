#pragma once

// The absolute box of the object being walked (M[15..20]) as hit testing, pointer hints and
// the selection highlight read and restore it.

#include <algorithm>
#include <array>
#include <cstdint>

#include "display/disp_metrics.h"
#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

// Keeps the current box for a scope: every level leaves it as it found it, also when a
// handler is left by an error.
class AbsBoxScope {
public:
    AbsBoxScope() { std::copy_n(_dispMetrics.begin() + M_ABS_LEFT, saved.size(), saved.begin()); }
    ~AbsBoxScope() { std::copy(saved.begin(), saved.end(), _dispMetrics.begin() + M_ABS_LEFT); }
    AbsBoxScope(const AbsBoxScope&) = delete;
    AbsBoxScope& operator=(const AbsBoxScope&) = delete;
    AbsBoxScope(AbsBoxScope&&) = delete;
    AbsBoxScope& operator=(AbsBoxScope&&) = delete;

private:
    std::array<int32_t, M_ABS_SECOND - M_ABS_LEFT + 1> saved{};
};

// The current absolute box without its baselines.
inline oZone CurrentAbsBox() {
    return oZone{_dispMetrics[M_ABS_LEFT],
                 _dispMetrics[M_ABS_TOP],
                 _dispMetrics[M_ABS_RIGHT],
                 _dispMetrics[M_ABS_BOTTOM],
                 0,
                 0};
}

// Makes the current box the object's own, from its parent's absolute box.
void EnterObjBox(MathObj obj);

// A press and drag on a statement's line, beside its expression, moved across onto the
// expression: each x is held between the expression's edges, a double unit in from the left
// and a unit in from the right, so that the press reaches the nearest edge.
struct PressPoints {
    oPoint a;
    oPoint b;
};
[[nodiscard]] PressPoints PressOntoExpr(MathObj expr, oPoint a, oPoint b);

// Whether both points of a press and drag lie in the box.
inline bool BothIn(const oZone& box, oPoint a, oPoint b) {
    return oPtInZone(box, a) && oPtInZone(box, b);
}

} // namespace qv

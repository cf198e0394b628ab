#pragma once

// What the pointer shows over a notebook: its shape and the short help text of the thing
// under it, with the rectangle in which that answer holds.

#include <cstdint>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

// The standard pointer and the one for dragging selected objects.
constexpr int32_t POINTER_STANDARD = 0;
constexpr int32_t POINTER_DRAG = 5;

struct PointerHint {
    int32_t shape = POINTER_STANDARD;
    // A string resource id; 0 for none.
    int32_t hint = 0;
    oZone rect;
};

// Walks from obj (its parent's absolute box in M[15..18]) to the deepest object under the
// point; false when the point misses obj.
bool CursorTest(MathObj obj, oPoint point, PointerHint* answer);
// The answer for a point of a view showing root, `width` by `height`: the drag pointer over
// the selection with Control held, else the hint of the object under the point, else none
// for the whole view less the notebook's box on the far side.
[[nodiscard]] PointerHint PointerHintAt(MathObj root, oPoint point, int32_t width, int32_t height,
                                        bool controlHeld);

} // namespace qv

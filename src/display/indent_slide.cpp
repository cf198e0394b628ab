#include "display/indent_slide.h"

#include <array>

#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/notebook_fonts.h"
#include "math/store.h"
#include "x11/pane.h"

namespace qv {

namespace {

// The slide takes this many steps, each a quarter of the box.
constexpr int32_t SLIDE_STEPS = 4;

} // namespace

void IndentSlide(MathObj obj, int32_t direction) {
    auto* pane = dynamic_cast<oPane*>(_curPort);
    if (pane == nullptr || obj == nullptr) {
        return;
    }
    GetObjBox(obj);
    oZone box{_dispMetrics[M_ABS_LEFT],
              _dispMetrics[M_ABS_TOP],
              _dispMetrics[M_ABS_RIGHT],
              _dispMetrics[M_ABS_BOTTOM],
              0,
              0};
    const int32_t level = ObjSizeLevel(obj);
    const int32_t inset =
        2 * _levelSizes[static_cast<size_t>(level >= 0 && level < SIZE_LEVELS ? level : 0)];
    const int32_t shown = Blk(obj).indent;
    // The hidden terms are drawn as marks beside the shown one; they stay where they are.
    if (shown > 0) {
        box.left += inset;
    }
    if (shown + 1 < SubObjCount(obj)) {
        box.right -= inset;
    }
    const int32_t step = (box.right - box.left) / SLIDE_STEPS;
    if (step <= 0) {
        return;
    }
    for (int32_t i = 0; i < SLIDE_STEPS; ++i) {
        pane->scrollZone(box, direction * step, 0);
    }
}

} // namespace qv

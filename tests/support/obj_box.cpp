/*
 * Asks the layout for an object's box, then copies its absolute edges out of the shared display
 * metrics.
 */
#include "support/obj_box.h"

#include "display/disp_metrics.h"
#include "display/layout.h"

namespace qv::test {

oZone AbsBox(MathObj obj) {
    GetObjBox(obj);
    const auto& m = _dispMetrics;
    return oZone{m[M_ABS_LEFT], m[M_ABS_TOP], m[M_ABS_RIGHT], m[M_ABS_BOTTOM], 0, 0};
}

oPoint Centre(const oZone& z) {
    return {(z.left + z.right) / 2, (z.top + z.bottom) / 2};
}

} // namespace qv::test

/*
 * Fills a zone with parallel slanted lines, using the clip to trim them to the inset area.
 */
#include "display/hatch.h"

#include <algorithm>
#include <cstdint>

#include "display/disp_metrics.h"
#include "display/draw.h"
#include "framework/graph_port.h"

namespace qv {

void HatchRect(const oZone& zone) {
    oGraphPort* port = _curPort;
    if (port == nullptr) {
        return;
    }
    const auto& m = _dispMetrics;
    oZone inset = zone;
    oZoneInset(inset, m[M_HALF_CELL], m[M_HALF_CELL]);
    if (inset.left >= inset.right || inset.top >= inset.bottom) {
        return;
    }
    // At least 1, or the loop would never advance.
    const int32_t step = std::max(1, m[M_SCALE]);
    const int32_t h = inset.height();
    const oZone savedClip = port->clip;
    port->clipToZone(&inset);
    port->startLine(m[M_UNIT]);
    // Starts a height left of the zone so the top left corner is hatched too: left 0, height 10
    // and step 4 give -8, -4, 0.
    for (int32_t x = inset.left - h + step / 2; x < inset.right; x += step) {
        port->moveTo(x, inset.bottom);
        port->lineTo(x + h, inset.top);
    }
    port->endLine();
    port->clipToZone(&savedClip);
}

} // namespace qv

#include "graph/graph_controls.h"

#include <algorithm>
#include <array>

#include "display/disp_metrics.h"
#include "gen/rids.h"
#include "graph/graph_geometry.h"

namespace qv {
namespace {

// Pixel sizes of the controls per size step of the display.
struct ControlSizes {
    int32_t inset = 0;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t pen = 0;
    int32_t minHeight = 0;
    int32_t buttonHeight = 0;
};
constexpr std::array<ControlSizes, 6> SIZES = {{{1, 14, 7, 1, 57, 11},
                                                {1, 27, 14, 2, 109, 23},
                                                {1, 54, 30, 4, 218, 48},
                                                {2, 108, 60, 8, 436, 96},
                                                {4, 216, 120, 16, 872, 192},
                                                {8, 432, 240, 32, 1744, 384}}};

const ControlSizes& Sizes() {
    const int32_t step = std::clamp(_dispMetrics[M_SIZE_STEP], 0, 5);
    return SIZES[static_cast<size_t>(step)];
}

} // namespace

bool GraphControlsHidden() {
    const oZone& frame = _graphGeom.frame;
    const int32_t scale = _dispMetrics[M_SCALE];
    return frame.bottom - frame.top - scale - _dispMetrics[M_QUARTER_SCALE] < Sizes().minHeight;
}

oZone GraphControlButtonRect(int32_t code) {
    if (GraphControlsHidden()) {
        return oZone{};
    }
    const ControlSizes& s = Sizes();
    const oZone& frame = _graphGeom.frame;
    const int32_t i = code & 0x0F;
    oZone zone{};
    zone.left = frame.right - s.width - s.inset;
    zone.right = frame.right - s.inset;
    zone.top = frame.top + s.inset + i * s.pitch;
    zone.bottom = zone.top + s.buttonHeight;
    if ((code & GRAPH_BUTTON_UPPER) != 0) {
        zone.bottom -= s.inset + (s.pen + s.buttonHeight) / 2;
    }
    if ((code & GRAPH_BUTTON_LOWER) != 0) {
        zone.top += s.inset + (s.pen + s.buttonHeight) / 2;
    }
    return zone;
}

oZone GraphControlColumn() {
    const ControlSizes& s = Sizes();
    const oZone& frame = _graphGeom.frame;
    return oZone{frame.right - 3 * s.inset - s.pen - s.width,
                 frame.top,
                 frame.right,
                 frame.top + s.minHeight,
                 0,
                 0};
}

int32_t GraphButtonHelp(int32_t button) {
    constexpr std::array<int32_t, GRAPH_BUTTONS> HELP = {
        rid_GraphKnifeBoxHelpString, rid_GraphRocketBoxHelpString, rid_GraphResolutionBoxesHelpS24,
        rid_GraphDetailsBoxHelpString};
    return button >= 0 && button < GRAPH_BUTTONS ? HELP[static_cast<size_t>(button)] : 0;
}

} // namespace qv

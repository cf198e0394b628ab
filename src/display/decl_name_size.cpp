// The cached sizes of declared names, which variables referring to them show at.

#include "display/decl_name_size.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>

#include "display/disp_metrics.h"
#include "display/layout.h"
#include "framework/measure_port.h"
#include "math/declarations.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "x11/graphics.h"

namespace qv {
namespace {

// The port names are measured with when the caller has none: the screen's resolution, or
// the usual density before the screen is known. Made once; it measures through the
// installed metrics provider and opens no display.
oMeasurePort& ScreenMeasurePort() {
    static const std::unique_ptr<oMeasurePort> port = oNewMeasurePort(
        _screenResolution > 0 ? _screenResolution : xResolutionForDpi(DEFAULT_SCREEN_DPI),
        /*usePSMetrics=*/false);
    return *port;
}

uint16_t SizeWord(int32_t value) {
    return static_cast<uint16_t>(
        std::clamp<int32_t>(value, 0, std::numeric_limits<uint16_t>::max()));
}

// Restores the display state a measurement in the middle of another layout changes.
class DisplayStateSaver {
public:
    DisplayStateSaver()
        : metrics(_dispMetrics)
        , level(_sizeLevel)
        , pane(_drawPane) {}
    ~DisplayStateSaver() {
        _dispMetrics = metrics;
        _sizeLevel = level;
        _drawPane = pane;
    }
    DisplayStateSaver(const DisplayStateSaver&) = delete;
    DisplayStateSaver& operator=(const DisplayStateSaver&) = delete;
    DisplayStateSaver(DisplayStateSaver&&) = delete;
    DisplayStateSaver& operator=(DisplayStateSaver&&) = delete;

private:
    std::array<int32_t, DISP_METRICS_SIZE> metrics;
    int32_t level = 0;
    oMeasurePort* pane = nullptr;
};

} // namespace

void MeasureDeclName(MathObj decl, oMeasurePort* port) {
    if (decl == nullptr || ObjType(decl) != OBJ_DECLARATION || SubObjCount(decl) < 1) {
        return;
    }
    MathObj name = GetSubObj(decl, 0);
    while (name != nullptr && ObjType(name) == OBJ_PAREN && SubObjCount(name) > 0) {
        name = GetSubObj(name, 0);
    }
    if (name == nullptr) {
        return;
    }
    const DisplayStateSaver saver;
    oMeasurePort& measuring = port != nullptr ? *port : ScreenMeasurePort();
    if (&measuring != _drawPane || _dispMetrics[M_SCALE] == 0) {
        SetDispMetrics(measuring);
    }
    // Levels 2, 2, 1, 0 in turn, into the triples from the last to the first.
    constexpr std::array<int32_t, 4> LEVELS = {2, 2, 1, 0};
    std::array<std::array<uint16_t, 3>, 4> sizes{};
    for (size_t i = 0; i < LEVELS.size(); ++i) {
        ResizeObj(name, LEVELS[i]);
        sizes[LEVELS.size() - 1 - i] = {SizeWord(_dispMetrics[M_HEIGHT]),
                                        SizeWord(_dispMetrics[M_WIDTH]),
                                        SizeWord(_dispMetrics[M_BASELINE])};
    }
    DeclPayload& fields = DeclFields(decl);
    fields.nameSizes = sizes;
    fields.sizesValid = 1;
}

} // namespace qv

/*
 * Forwards line metric queries to the provider that seam returns.
 */
#include "framework/font_metrics.h"

namespace qv {

FontLineMetrics oFontMetrics(int32_t font, int32_t resolution) {
    return seam<FontMetricsProvider>().lineMetrics(font, resolution);
}

} // namespace qv

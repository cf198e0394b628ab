#include "plugin/embedded_notebook_source.h"

#include <algorithm>
#include <cmath>

namespace qv {

std::optional<size_t> xnNotebookStart(std::string_view data) {
    if (data.empty() || data[0] == '<' || data[0] == ',') {
        return std::nullopt;
    }
    // A start record is a '~' with 'v' right after it; whatever comes before is skipped.
    for (size_t tilde = data.find('~'); tilde != std::string_view::npos;
         tilde = data.find('~', tilde + 1)) {
        if (tilde + 1 < data.size() && data[tilde + 1] == 'v') {
            return tilde;
        }
    }
    return std::nullopt;
}

int32_t xnScalePanorama(int32_t viewSize, int32_t storedWindowSize, int32_t storedPanorama) {
    if (storedWindowSize <= 0) {
        return viewSize;
    }
    const double scaled = std::round(static_cast<double>(viewSize) / storedWindowSize *
                                     static_cast<double>(storedPanorama));
    // Far beyond any screen; keeps the conversion defined for hostile stored sizes.
    constexpr double LIMIT = 1 << 30;
    return std::max(viewSize, static_cast<int32_t>(std::clamp(scaled, -LIMIT, LIMIT)));
}

} // namespace qv

#pragma once

// Equivalence compares graph rows and plot elements by the settings they keep besides their
// children (the popups, the flags, the frame and the turn of a solid graph). Those records are
// the document's graph data, so the comparison is asked of the document
// (SeamDefault<GraphSettings>).

#include "base/seam.h"
#include "math/forward.h"

namespace qv {

class GraphSettings {
public:
    GraphSettings() = default;
    virtual ~GraphSettings() = default;
    GraphSettings(const GraphSettings&) = delete;
    GraphSettings& operator=(const GraphSettings&) = delete;
    GraphSettings(GraphSettings&&) = delete;
    GraphSettings& operator=(GraphSettings&&) = delete;

    // Whether two graph rows, or two plot elements of one type, keep the same settings; two
    // objects without settings records count as the same.
    [[nodiscard]] virtual bool same(MathObj a, MathObj b) = 0;
};

template <>
struct SeamDefault<GraphSettings> {
    static GraphSettings& instance();
};

} // namespace qv

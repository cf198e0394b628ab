#pragma once

// Polygon outlines one pixel wide drawn as hairlines. A solid graph's surface mesh, tens of
// thousands of outlines, is drawn this way. On screen they are X thin lines (line width 0):
// the server draws a thin line by its fast path, several times faster than a wide line of
// width 1, and it covers the same pixels but a few along slanted edges. In PostScript they
// are a quarter of a point wide, so that the mesh of a plain EPS file, whose pixel is a whole
// point, does not cover the faces it outlines. Every other outline, and every other port
// (recording), keeps its lines as they are.

#include <cstdint>

#include "framework/forward.h"

namespace qv {

// While it lives, paintPolygon on `port` draws 1-pixel outlines in copy mode as hairlines,
// when the port is a native or a PostScript one. Scopes nest; the innermost port is the one that
// counts.
class ThinOutlines {
public:
    explicit ThinOutlines(const oGraphPort& port) noexcept;
    ~ThinOutlines();
    ThinOutlines(const ThinOutlines&) = delete;
    ThinOutlines& operator=(const ThinOutlines&) = delete;
    ThinOutlines(ThinOutlines&&) = delete;
    ThinOutlines& operator=(ThinOutlines&&) = delete;

private:
    const oGraphPort* outer;
};

// True while a ThinOutlines scope names the port.
[[nodiscard]] bool xThinOutlines(const oGraphPort* port) noexcept;
// Counts one outline drawn thin; the count is what tests read.
void xCountThinOutline() noexcept;
[[nodiscard]] uint64_t xThinOutlinesDrawn() noexcept;

} // namespace qv

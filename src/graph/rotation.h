#pragma once

// Turning a 3-D graph's view: the matrix turned by a mouse move (free or turntable), kept
// orthonormal after every step, the drag itself (live for quick graphs, an XOR outline of
// the box for slow ones), and the spin a quick graph keeps at idle time.

#include <array>
#include <cstdint>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

class oWidget;

// The view matrix, row-major; the third row is the viewing direction.
using ViewMatrix = std::array<double, 9>;

// Gram-Schmidt on the rows, the third made the cross product of the first two: a matrix that
// drifted by rounding is a rotation again.
void Orthonormalise(ViewMatrix& m);

// Turns m for a mouse move from (x0, y0) to (x1, y1) over a plot area `plot`; free mode is
// used when asked (Control and Alt held) or when the view does not look along the z axis's
// plane (|m2| >= 0.01).
void RotateView(ViewMatrix& m, oPoint from, oPoint to, const oZone& plot, bool freeMode);
// Re-orthonormalises and stores the matrix into the graph's nine floats.
void StoreRotation(MathObj graph, ViewMatrix m);

// The eight corners of the graph's box projected with the current scales, in the order the
// outline visits them (eight corners, then the three of the stroke), and its pen width.
struct BoxOutline {
    std::array<oPoint, 11> points{};
    int32_t pen = 1;
};
[[nodiscard]] BoxOutline ComputeBoxOutline();

// A press in the plot area of a 3-D graph (scales set): the view follows the mouse until the
// release. Quick graphs are redrawn at every move and may keep spinning; slow ones move an
// XOR outline of their box and are drawn once at the release.
void RotateGraphClick(MathObj graph, oPoint point, oWidget& pane);
// One idle step of the spinning graph; false when none spins.
bool SpinGraphStep();
// The spinning graph (null when none) and ending the spin.
[[nodiscard]] MathObj SpinningGraph();
void StopSpin();

} // namespace qv

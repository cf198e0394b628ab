#pragma once

// The knife: its button arms it for one gesture (a double click keeps it armed), and an armed
// press cuts the graph down. In 2-D a dragged rectangle becomes the new x and y ranges; in
// 3-D a block of cells dragged over a surface or contour grid becomes the new x, y and z
// ranges. The scales must be set (SetGraphScales) before any of these runs.

#include <cstdint>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

class oWidget;

// The knife button released over itself: a double click arms the knife and keeps it armed,
// a single click toggles it for one gesture. The button is drawn again.
void KnifeButtonAction(MathObj graph, oWidget& pane);
// The knife button drawn as the flags say, in the graph's cached picture and in the view.
void RedrawKnifeButton(MathObj graph, oWidget& pane);

// A 2-D press with the knife armed: the rubber band follows the mouse and is cut to at the
// release.
void Knife2DClick(MathObj graph, oPoint press, oWidget& pane);
// The ranges become those of the band (in pixels); a band at most four pens wide and high
// changes nothing. True when the ranges were rewritten.
bool KnifeZoom2D(MathObj graph, const oZone& band);

// A block of k x k cells of one grid, named by its first corner's row and column.
struct KnifeBlock {
    ObjHandle* grid = nullptr;
    int32_t row = 0;
    int32_t column = 0;
    int32_t k = 1;
};
// The nearest block of the graph's surface and contour grids whose projection holds the
// point; false when no block does.
[[nodiscard]] bool FindKnifeBlock(MathObj graph, oPoint point, KnifeBlock& hit);
// The block of `grid` under the point (scanned as FindKnifeBlock scans it), nearest first.
[[nodiscard]] bool FindKnifeBlockIn(ObjHandle* grid, oPoint point, KnifeBlock& hit);
// The ranges become the extent of the points of the blocks from `from` to `to` (one grid);
// a single block changes nothing. True when the ranges were rewritten.
bool KnifeCut3D(MathObj graph, const KnifeBlock& from, const KnifeBlock& to);
// A 3-D press with the knife armed: the block under the press and the blocks the drag adds
// are shown inverted and cut to at the release. A press on no surface beeps at every eighth
// miss in a row and raises 66303 at the 31st.
void Knife3DClick(MathObj graph, oPoint press, oWidget& pane);

} // namespace qv

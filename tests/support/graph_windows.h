#pragma once

// Graphs in real notebook windows: drawing what waits in the idle queue, and reading the
// picture a graph was drawn into. X tests only.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "display/file_view.h"
#include "framework/colour.h"
#include "framework/zone.h"
#include "math/forward.h"
#include "notebook/notebook.h"

namespace qv {
class oPixMap;
}

namespace qv::test {

// A new untitled notebook in a window of 890 by 790 at (10, 10), current, with `names`
// declared as variables; null when no window opened.
[[nodiscard]] FileView* NewNotebookDeclaring(std::initializer_list<const char*> names);

// Idle turns (the timer's, and the notebook's own idle step) until no graph waits to be
// drawn.
void DrawQueued(Notebook& notebook);

// The number at `end` (0 low, 1 high) of the graph's range on `axis` (0 across, 1 up).
[[nodiscard]] double RangeEnd(MathObj graph, int32_t axis, int32_t end);

// Where the plot point (x, y) lies in the view (the view's coordinates).
[[nodiscard]] oPoint ViewPixelOf(NotebookView& view, MathObj graph, double x, double y);
// Where the plot point (x, y) lies in the graph's picture.
[[nodiscard]] std::array<int32_t, 2> PicturePixel(NotebookView& view, MathObj graph, double x,
                                                  double y);

// Whether a pixel within `reach` of the point of the picture has a colour that `wanted`
// takes.
[[nodiscard]] bool ColourNear(oPixMap& picture, const std::array<int32_t, 2>& at, int32_t reach,
                              const std::function<bool(const oColor&)>& wanted);

// The red of a graph that cannot be drawn.
[[nodiscard]] bool IsGraphErrorRed(const oColor& c);

// The pixels of a picture in the red of a graph that cannot be drawn, every other pixel of
// every other row looked at.
[[nodiscard]] int32_t ErrorPixels(oPixMap& picture);

} // namespace qv::test

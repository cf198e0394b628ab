#pragma once

// Drops onto graphs: a selected row dragged onto a graph of the notebook becomes something
// the graph shows. A comment becomes a tag at the drop point, another graph's elements are
// copied (between 2-D and 3-D as needed), and an equation or expression becomes a plot
// element whose kind follows its shape.

#include <functional>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

// The graph drop handler of the drag code: finds the graph under the point (absolute
// coordinates). With perform false it only shows the graph's box as feedback; with it the
// dragged selection is dropped there. False when no graph under the point takes the drag.
[[nodiscard]] bool GraphHitFromRoot(oPoint point, bool perform);

// Drops the first selection entry's row onto the graph; point relative to the graph's box.
// Anything but a graph is left alone.
void DropOnGraph(MathObj graph, oPoint point);

// obj with f applied to it and, depth first, to every sub-object, each child replaced by the
// result. Takes ownership of obj; f takes ownership of its argument.
[[nodiscard]] MathObj MapObjTree(MathObj obj, const std::function<MathObj(MathObj)>& f);

} // namespace qv

#pragma once

// Drops onto graphs: selected expressions dragged onto a graph of the notebook.

#include "framework/zone.h"

namespace qv {

// The graph drop handler: with perform false it only says whether a graph under the point
// would take the dragged selection. Graphs take no drops yet, so it never accepts.
[[nodiscard]] bool GraphHitFromRoot(oPoint point, bool perform);

} // namespace qv

#pragma once

// Invalidation after a change: the changed chain loses its cached layout and its screen
// area is marked for redrawing in the views that show it.

#include "math/forward.h"

namespace qv {

// Clears the laid-out and drawn marks of obj and of every ancestor.
void ClearLaidOutUp(MathObj obj);
// Marks obj changed: its chain is laid out again and its area redrawn.
void InvalObj(MathObj obj);
// InvalObj, then an immediate redraw of obj's row in the front view, when there is one.
void RedrawObj(MathObj obj);
// Marks the whole notebook for layout and redrawing.
void InvalNotebook(Notebook* notebook);

} // namespace qv

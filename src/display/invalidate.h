#pragma once

// Invalidation after a change: the changed chain loses its cached layout, is laid out again
// at once, and only the screen areas whose contents moved or changed are marked for
// redrawing in the views of the current notebook.

#include <cstddef>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

// A chain longer than this many objects invalidates the whole notebook instead.
constexpr size_t MAX_INVAL_CHAIN = 30;

// Clears the laid-out and drawn marks of obj and of every ancestor and drops the cached
// picture of the first row on the way up.
void ClearLaidOutUp(MathObj obj);
// Marks obj's present box invalid in every view of the current notebook.
void InvalObjRect(MathObj obj);
// Marks only `zone` of obj's area invalid in every view of the current notebook: a change
// that stays inside it.
void InvalObjZone(MathObj obj, const oZone& zone);
// Marks obj changed: its chain is laid out again and the areas that changed are redrawn.
void InvalObj(MathObj obj);
// InvalObj, then an immediate redraw of obj's row in the front view, when there is one.
void RedrawObj(MathObj obj);
// Marks the whole notebook for layout and redrawing.
void InvalNotebook(Notebook* notebook);
// Every row of the notebook lays out and draws afresh (names were declared and rows rebuilt in
// place). A graph's picture shows values, which a declaration leaves as they were: it stays.
void InvalNotebookLayouts(Notebook* notebook);

} // namespace qv

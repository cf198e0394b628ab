#pragma once

// Invalidation after a change: the changed chain loses its cached layout, is laid out again
// at once, and only the screen areas whose contents moved or changed are marked for
// redrawing in the views of the current notebook.

#include <cstddef>

#include "framework/zone.h"
#include "math/forward.h"
// ClearLaidOutUp, InvalObj, RedrawObj and InvalNotebook are called
// through the view services, whose real work is done below.
#include "math/view_services.h"

namespace qv {

// A chain longer than this many objects invalidates the whole notebook instead.
constexpr size_t MAX_INVAL_CHAIN = 30;

// The work of ClearLaidOutUp.
void ClearLaidOutMarksUp(MathObj obj);
// Marks obj's present box invalid in every view of the current notebook.
void InvalObjRect(MathObj obj);
// Marks only `zone` of obj's area invalid in every view of the current notebook: a change
// that stays inside it.
void InvalObjZone(MathObj obj, const oZone& zone);
// The work of InvalObj, RedrawObj and InvalNotebook.
void InvalObjInViews(MathObj obj);
void RedrawObjInFront(MathObj obj);
void InvalWholeNotebook(Notebook* notebook);
void InvalAllRowLayouts(Notebook* notebook);

} // namespace qv

#pragma once

// The selection highlight of the current notebook, drawn by inversion.

// ShowSelection is called through the view services; ShowHighlight does its work.
#include "math/view_services.h"

namespace qv {

// Whether the highlight of the current notebook is drawn.
extern bool _hiliteShown;

// The work of ShowSelection (math/view_services.h).
void ShowHighlight(bool on);
// Restores and forgets the pixels saved under the caret.
void ClearCaretSave();

} // namespace qv

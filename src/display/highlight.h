#pragma once

// The selection highlight of the current notebook, drawn by inversion.

namespace qv {

// Whether the highlight of the current notebook is drawn.
extern bool _hiliteShown;

// Draws or removes the highlight when the state changes; the state follows the request
// even without a port to draw into.
void ShowSelection(bool on);
// Restores and forgets the pixels saved under the caret.
void ClearCaretSave();

} // namespace qv

#pragma once

// Applying the current notebook's settings after they changed.

#include <cstdint>

namespace qv {

// Copies the mirrored options into their globals, measures the fonts again, installs them
// for the display, invalidates the notebook, reveals the selection and marks the notebook
// changed. Nothing happens without a current notebook.
void ApplyNotebookSettings();
// Shows or hides the rulers of the current notebook's comments, which are laid out again; the
// editor's rulers key and the notebook's command both come here.
void ToggleShowRulers();

} // namespace qv

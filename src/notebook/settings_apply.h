#pragma once

// Applying the current notebook's settings after they changed.

#include <cstdint>

namespace qv {

// Copies the mirrored options into their globals, measures the fonts again, installs them
// for the display, invalidates the notebook, reveals the selection and marks the notebook
// changed. Nothing happens without a current notebook.
void ApplyNotebookSettings();

// Shows `digits` significant digits of reals in the current notebook (1..19; other counts are
// ignored), redraws it and marks it changed.
void SetDisplayPrecision(int32_t digits);

// Shows or hides the rulers of the current notebook, redraws it and marks it changed.
void ToggleShowRulers();

} // namespace qv

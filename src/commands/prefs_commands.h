#pragma once

// The preference commands of the menus: each changes the current notebook's settings and
// shows the change. None does anything without a current notebook.

#include <cstdint>

#include "notebook/settings.h"

namespace qv {

// Shows `digits` significant digits of reals (1..19; other counts are ignored).
void SetDisplayPrecision(int32_t digits);
// 0 never, 2 sometimes, 3 always, 4 graphs only.
void SetShowIcons(int32_t mode);
void ToggleAutoSave();
// Flips one byte of the settings and applies the settings.
void ToggleSetting(uint8_t NotebookSettings::*field);
// Flips automatic re-computation; turned on, the waiting conclusions are computed now.
void ToggleAutoReCompute();

} // namespace qv

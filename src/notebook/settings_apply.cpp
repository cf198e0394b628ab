#include "notebook/settings_apply.h"

#include "display/invalidate.h"
#include "display/notebook_fonts.h"
#include "math/integration.h"
#include "math/simplify.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"

namespace qv {
namespace {

// The counts the settings record holds (the file's bounds for the field).
constexpr int32_t FEWEST_DISPLAY_DIGITS = 1;
constexpr int32_t MOST_DISPLAY_DIGITS = 19;

} // namespace

// TODO(display): refresh the palette, stop the notebook's graphs and mirror the record in
// the preference menus once the palette, graphs and menus exist.
void ApplyNotebookSettings() {
    if (_curNotebook == nullptr || _curSettings == nullptr) {
        return;
    }
    NotebookSettings& settings = *_curSettings;
    _autoReSimplify = settings.autoSimplify != 0;
    _autoCasing = settings.autoCasing != 0;
    _arbitraryConstants = settings.autoCasing != 0;
    _fortranish = settings.fortranish != 0;
    settings.measureFonts(/*checkScript=*/false);
    (void)SetNotebookFonts(&settings);
    InvalNotebook(_curNotebook);
    RevealSelection();
    SetNotebookChanged();
}

// TODO(menus): check the menu items that mirror these settings once the preference menus
// are mirrored.
void SetDisplayPrecision(int32_t digits) {
    if (_curNotebook == nullptr || _curSettings == nullptr || digits < FEWEST_DISPLAY_DIGITS ||
        digits > MOST_DISPLAY_DIGITS) {
        return;
    }
    _curSettings->displayDigits = digits;
    InvalNotebook(_curNotebook);
    InvalObj(_curNotebook->root);
    SetNotebookChanged();
    RevealSelection();
}

void ToggleShowRulers() {
    if (_curNotebook == nullptr || _curSettings == nullptr) {
        return;
    }
    _curSettings->showRulers = _curSettings->showRulers != 0 ? 0 : 1;
    InvalNotebook(_curNotebook);
    SetNotebookChanged();
    RevealSelection();
}

} // namespace qv

/*
 * Changes single fields of the current notebook's settings and then refreshes whatever depends on
 * them. Each command first tests for a notebook and its settings and returns silently without
 * them. How much is refreshed differs: display digits redraw the notebook and mark it changed,
 * while automatic saving only updates the menus.
 */
#include "commands/prefs_commands.h"

#include "display/invalidate.h"
#include "display/prefs_menus.h"
#include "display/settings_apply.h"
#include "math/rederive.h"
#include "notebook/notebook.h"

namespace qv {
namespace {

// The counts the settings record holds (the file's bounds for the field).
constexpr int32_t FEWEST_DISPLAY_DIGITS = 1;
constexpr int32_t MOST_DISPLAY_DIGITS = 19;

} // namespace

void SetDisplayPrecision(int32_t digits) {
    if (CurrentNotebook() == nullptr || _curSettings == nullptr || digits < FEWEST_DISPLAY_DIGITS ||
        digits > MOST_DISPLAY_DIGITS) {
        return;
    }
    _curSettings->displayDigits = digits;
    InvalNotebook(CurrentNotebook());
    InvalObj(CurrentNotebook()->root);
    SetNotebookChanged();
    RevealSelection();
    UpdatePrefMenus();
}

void SetShowIcons(int32_t mode) {
    if (CurrentNotebook() == nullptr || _curSettings == nullptr) {
        return;
    }
    _curSettings->showIcons = mode;
    ApplyNotebookSettings();
    InvalNotebook(CurrentNotebook());
}

void ToggleAutoSave() {
    if (CurrentNotebook() == nullptr || _curSettings == nullptr) {
        return;
    }
    _curSettings->autoSave = _curSettings->autoSave != 0 ? 0 : 1;
    UpdatePrefMenus();
}

void ToggleSetting(uint8_t NotebookSettings::*field) {
    if (CurrentNotebook() == nullptr || _curSettings == nullptr) {
        return;
    }
    uint8_t& value = _curSettings->*field;
    // Any nonzero byte counts as on, so a 2 becomes 0 and the next call makes it 1.
    value = value != 0 ? 0 : 1;
    ApplyNotebookSettings();
}

void ToggleAutoReCompute() {
    if (CurrentNotebook() == nullptr || _curSettings == nullptr) {
        return;
    }
    ToggleSetting(&NotebookSettings::autoReCompute);
    // The settings are tested again because they were applied in between. The queue runs only when
    // the flip turned the setting on.
    if (_curSettings != nullptr && _curSettings->autoReCompute != 0) {
        RunReComputeQueue();
    }
}

} // namespace qv

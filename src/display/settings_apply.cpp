/*
 * Puts changed settings of the current notebook into effect, either all of them or just the
 * rulers. Both functions do nothing without a notebook or _curSettings, and both invalidate the
 * notebook, mark it changed and update the preference menus.
 */
#include "display/settings_apply.h"

#include "display/invalidate.h"
#include "display/notebook_fonts.h"
#include "display/palette_window.h"
#include "display/prefs_menus.h"
#include "math/integration.h"
#include "math/simplify.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"

namespace qv {
void ApplyNotebookSettings() {
    if (CurrentNotebook() == nullptr || _curSettings == nullptr) {
        return;
    }
    NotebookSettings& settings = *_curSettings;
    _autoReSimplify = settings.autoSimplify != 0;
    _autoCasing = settings.autoCasing != 0;
    _arbitraryConstants = settings.autoCasing != 0;
    _fortranish = settings.fortranish != 0;
    // Fonts are measured and installed before the notebook is invalidated, so that it is drawn
    // again with the new ones.
    settings.measureFonts(/*checkScript=*/false);
    (void)SetNotebookFonts(&settings);
    InvalNotebook(CurrentNotebook());
    kClosePalette();
    RevealSelection();
    // Graphs are drawn again in the new settings.
    CurrentNotebook()->stopGraphs();
    SetNotebookChanged();
    UpdatePrefMenus();
    kPaletteRefreshCells();
}

void ToggleShowRulers() {
    if (CurrentNotebook() == nullptr || _curSettings == nullptr) {
        return;
    }
    // Any nonzero value counts as shown and becomes 0; 0 becomes 1.
    _curSettings->showRulers = _curSettings->showRulers != 0 ? 0 : 1;
    // A ruler changes the height of every paragraph: comments are laid out again.
    CurrentNotebook()->refreshComments();
    InvalNotebook(CurrentNotebook());
    SetNotebookChanged();
    RevealSelection();
    UpdatePrefMenus();
}

} // namespace qv

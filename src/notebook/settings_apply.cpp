#include "notebook/settings_apply.h"

#include "display/invalidate.h"
#include "display/notebook_fonts.h"
#include "math/simplify.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"

namespace qv {

// TODO(display): refresh the palette, stop the notebook's graphs and mirror the record in
// the preference menus once the palette, graphs and menus exist.
void ApplyNotebookSettings() {
    if (_curNotebook == nullptr || _curSettings == nullptr) {
        return;
    }
    NotebookSettings& settings = *_curSettings;
    _autoReSimplify = settings.autoSimplify != 0;
    _autoCasing = settings.autoCasing != 0;
    _fortranish = settings.fortranish != 0;
    settings.measureFonts(/*checkScript=*/false);
    (void)SetNotebookFonts(&settings);
    InvalNotebook(_curNotebook);
    RevealSelection();
    SetNotebookChanged();
}

} // namespace qv

#include "display/highlight.h"

#include "display/draw.h"
#include "display/notebook_fonts.h"
#include "display/selection_hilite.h"
#include "notebook/notebook.h"

namespace qv {

bool _hiliteShown = false;

void ShowHighlight(bool on) {
    // Without a port the state is only remembered: the next drawing shows it.
    if (on != _hiliteShown && _curPort != nullptr && CurrentNotebook() != nullptr) {
        SetNotebookFonts(&CurrentNotebook()->settings);
        HiliteSelection();
    }
    _hiliteShown = on;
}

void ClearCaretSave() {
    if (_curPort != nullptr && !_caretLines.empty()) {
        if (_caretOn) {
            ToggleCaret();
        }
    }
    _caretLines.clear();
    _caretOn = false;
}

} // namespace qv

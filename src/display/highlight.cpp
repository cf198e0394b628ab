#include "display/highlight.h"

namespace qv {

bool _hiliteShown = false;

void ShowSelection(bool on) {
    // Nothing draws until a view port exists; the state is kept for the next drawing.
    _hiliteShown = on;
}

void ClearCaretSave() {
}

} // namespace qv

/*
 * Each function forwards its arguments unchanged to the ViewServices object the seam yields at
 * that call, and keeps no state of its own.
 */
#include "math/view_services.h"

namespace qv {

void ClearLaidOutUp(MathObj obj) {
    seam<ViewServices>().clearLaidOutUp(obj);
}

void InvalObj(MathObj obj) {
    seam<ViewServices>().invalObj(obj);
}

void RedrawObj(MathObj obj) {
    seam<ViewServices>().redrawObj(obj);
}

void InvalNotebook(Notebook* notebook, NotebookStale stale) {
    seam<ViewServices>().invalNotebook(notebook, stale);
}

void ShowSelection(bool on) {
    seam<ViewServices>().showSelection(on);
}

} // namespace qv

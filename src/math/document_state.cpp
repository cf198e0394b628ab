/*
 * Passes requests about the current notebook to the DocumentState provider, looked up through seam
 * at each call; no state is kept here.
 */
#include "math/document_state.h"

namespace qv {

void SetNotebookChanged() {
    seam<DocumentState>().setChanged();
}

// rect goes on as given, null included, neither checked nor copied here.
void RelayoutViews(MathObj obj, int32_t position, const std::array<int32_t, 4>* rect) {
    seam<DocumentState>().relayoutViews(obj, position, rect);
}

void RevealInViews(MathObj obj, int32_t position) {
    seam<DocumentState>().revealInViews(obj, position);
}

void RevealSelection() {
    seam<DocumentState>().revealSelection();
}

void RefreshNotebook() {
    seam<DocumentState>().refresh();
}

MathObj ExposeRow(MathObj obj) {
    return seam<DocumentState>().exposeRow(obj);
}

} // namespace qv

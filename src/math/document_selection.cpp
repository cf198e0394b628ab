/*
 * Passes the engine's selection calls to the DocumentSelection provider, which seam looks up anew
 * at each call; no list or provider is kept here.
 */
#include "math/document_selection.h"

namespace qv {

void GetSelection(SelList& out) {
    seam<DocumentSelection>().get(out);
}

void SetSelection(const SelList& list) {
    seam<DocumentSelection>().set(list);
}

void SelectObj(MathObj obj, SelPos position) {
    seam<DocumentSelection>().select(obj, position);
}

void SelectAdd(MathObj obj, SelPos position) {
    seam<DocumentSelection>().add(obj, position);
}

void UnselectAll() {
    seam<DocumentSelection>().unselectAll();
}

void TrimDeadSelection() {
    seam<DocumentSelection>().trimDead();
}

// Hands the pointer on unread, since obj may already be disposed.
bool IsLiveObj(MathObj obj) {
    return seam<DocumentSelection>().isLive(obj);
}

int32_t SelectionCount() {
    return seam<DocumentSelection>().count();
}

} // namespace qv

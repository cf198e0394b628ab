/*
 * Hands undo entries and queries to the DocumentUndo provider, looked up through seam at each
 * call; the record lives there. A caller that may log a change of force later takes UndoLength at
 * the change and passes it to UndoSaveInForce.
 */
#include "math/document_undo.h"

namespace qv {

void UndoReset() {
    seam<DocumentUndo>().reset();
}

void UndoSave(MathObj parent, int32_t index) {
    seam<DocumentUndo>().save(parent, index);
}

void UndoSavePropIns(MathObj row) {
    seam<DocumentUndo>().saveRowInserted(row);
}

void UndoSavePropDel(MathObj row) {
    seam<DocumentUndo>().saveRowDeleted(row);
}

int32_t UndoLength() {
    return seam<DocumentUndo>().length();
}

// With length 3 at the change and two entries recorded since, `at` = 3 puts this entry ahead of
// those two.
void UndoSaveInForce(MathObj row, bool was, int32_t at) {
    seam<DocumentUndo>().saveInForce(row, was, at);
}

void UndoSaveRederived(MathObj conclusion) {
    seam<DocumentUndo>().saveRederived(conclusion);
}

void UndoSaveBinding(MathObj name, MathObj decl) {
    seam<DocumentUndo>().saveBinding(name, decl);
}

bool UndoMayTakeBindings() {
    return seam<DocumentUndo>().mayTakeBindings();
}

// The span only views the caller's bindings, so their storage must outlast the call.
void UndoSaveBindings(std::span<const NameBinding> bindings) {
    seam<DocumentUndo>().saveBindings(bindings);
}

void UndoRowTakenAway(MathObj row) {
    seam<DocumentUndo>().rowTakenAway(row);
}

void UndoSaveOutdated(MathObj conclusion) {
    seam<DocumentUndo>().saveOutdated(conclusion);
}

void UndoSaveBroken(MathObj conclusion, MathObj source) {
    seam<DocumentUndo>().saveBroken(conclusion, source);
}

bool UndoHoldsReplayedState() {
    return seam<DocumentUndo>().holdsReplayedState();
}

void UndoRefreshSaved(MathObj obj) {
    seam<DocumentUndo>().refreshSaved(obj);
}

} // namespace qv

/*
 * Keeps one copy of the edited tree together with its selection records, and moves that copy back
 * into the live root on undo. Records hold owner pointers, which mean nothing in a copied tree, so
 * each owner is saved as a path of slot indices and looked up again in the restored tree. The
 * snapshot also notes its context, row and notebook, and an undo compares them with the present
 * ones before it touches the text.
 */
#include "editor/edit_undo.h"

#include <algorithm>
#include <vector>

#include "editor/edit_commands.h"
#include "editor/edit_host.h"
#include "editor/edit_owners.h"
#include "editor/expr.h"
#include "editor/highlight.h"
#include "editor/selection.h"

namespace qv {

int32_t _undoKind = UNDO_ALWAYS;

namespace {

// A record whose owner is kept as the path of slot indices from the root.
struct SavedRecord {
    // {0, 2} means slot 2 of the root's slot 0; an empty path is the root itself.
    std::vector<int32_t> path;
    eSelection record;
};

struct UndoSnapshot {
    OwnedItem tree;
    std::vector<SavedRecord> records;
    eEditContext* context = nullptr;
    MathObj comment = nullptr;
    Notebook* notebook = nullptr;
};

UndoSnapshot& snapshot() {
    static UndoSnapshot s;
    return s;
}

// Climbs from the item to the root, so the indices come out deepest first and are reversed. A null
// item, or one outside the root's tree, gives false.
bool pathTo(const eExpr* root, const eExpr* item, std::vector<int32_t>& path) {
    path.clear();
    for (const eExpr* at = item; at != nullptr; at = at->parent) {
        if (at == root) {
            std::reverse(path.begin(), path.end());
            return true;
        }
        path.push_back(at->index);
    }
    return false;
}

eExpr* itemAt(eExpr* root, const std::vector<int32_t>& path) {
    eExpr* at = root;
    for (const int32_t i : path) {
        if (at == nullptr || i < 0 || i >= at->slotCount()) {
            return nullptr;
        }
        at = at->getSlot(i);
    }
    return at;
}

} // namespace

void eSaveUndo(int32_t kind) {
    // Two Backspaces in a row save once, before the first; a new line after them saves again
    // because the kind differs.
    const bool due = kind == UNDO_ALWAYS || kind != _undoKind;
    _undoKind = kind;
    if (!due || _editContext == nullptr || _editContext->root == nullptr) {
        return;
    }
    UndoSnapshot& s = snapshot();
    s.tree = eCopyDetached(*_editContext->root);
    s.context = _editContext;
    s.records.clear();
    for (const eSelection& r : _editContext->records()) {
        SavedRecord saved{{}, r};
        if (!pathTo(_editContext->root, r.owner, saved.path)) {
            continue;
        }
        s.records.push_back(std::move(saved));
    }
    s.comment = seam<EditOwners>().editedHandle();
    s.notebook = seam<EditOwners>().notebookHandle();
}

bool eUndoEdit() {
    UndoSnapshot& s = snapshot();
    // A snapshot of another comment never replaces this one's text, though both share the
    // comment context.
    if (s.tree == nullptr || s.context != _editContext || _editContext == nullptr ||
        _editContext->root == nullptr || s.comment != seam<EditOwners>().editedHandle()) {
        return false;
    }
    // Moved out first, because kBeginEdit saves the present tree into the same snapshot and would
    // overwrite these.
    OwnedItem tree = std::move(s.tree);
    std::vector<SavedRecord> records = std::move(s.records);
    s.records.clear();
    // Snapshots the present tree, so a second undo brings it back.
    kBeginEdit(UNDO_ALWAYS);
    _undoKind = UNDO_ALWAYS;
    // The old records can point into items that the loop below frees.
    _editContext->clearSelections();
    // The snapshot's contents move into the edited root, which stays the comment's root.
    eExpr* root = _editContext->root;
    for (int32_t i = 0; i < root->slotCount() && i < tree->slotCount(); ++i) {
        root->setSlot(i, tree->takeSlot(i));
    }
    tree.reset();
    for (const SavedRecord& saved : records) {
        if (eExpr* owner = itemAt(root, saved.path)) {
            eSelection r = saved.record;
            // The saved owner pointer belongs to the replaced tree and may dangle, so it is
            // overwritten before the record is used.
            r.owner = owner;
            eAddSelectionRecord(&r);
        }
    }
    eInvalidateTree(*root);
    eRedrawInPlace(*root);
    seam<EditHost>().showCaret();
    return true;
}

bool eUndoIfCurrent() {
    UndoSnapshot& s = snapshot();
    if (s.tree == nullptr || s.notebook == nullptr ||
        s.notebook != seam<EditOwners>().notebookHandle()) {
        return false;
    }
    if (s.comment != seam<EditOwners>().editedHandle()) {
        // Editing must be back on the snapshot's row first, since eUndoEdit refuses a snapshot
        // whose row is not the edited one.
        if (!seam<EditOwners>().resume(s.comment)) {
            return false;
        }
    }
    eUndoEdit();
    seam<EditHost>().reveal();
    return true;
}

void eForgetUndo() {
    UndoSnapshot& s = snapshot();
    s.tree.reset();
    s.records.clear();
    s.context = nullptr;
    s.comment = nullptr;
    s.notebook = nullptr;
    _undoKind = UNDO_ALWAYS;
}

void eForgetUndoOf(MathObj comment) {
    if (snapshot().comment == comment) {
        eForgetUndo();
    }
}

bool eHasUndo() {
    return snapshot().tree != nullptr;
}

} // namespace qv

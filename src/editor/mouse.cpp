#include "editor/mouse.h"

#include <array>

#include "base/assert_log.h"
#include "editor/edit_host.h"
#include "editor/expr.h"
#include "editor/highlight.h"
#include "editor/layout.h"
#include "editor/nudge.h"
#include "editor/ruler_press.h"
#include "editor/text_items.h"
#include "x11/input.h"
#include "x11/key_codes.h"
#include "x11/pane.h"

namespace qv {

eSelection _dragSelection;
oPoint _mouseDownPoint;

namespace {

eExpr* editedRoot() {
    return _editContext != nullptr ? _editContext->root : nullptr;
}

// The edited tree is measured in the editor's pane with the edit context's options (a
// paragraph's ruler band among them).
void useEditorPane() {
    if (_editorPane != nullptr) {
        _editPane = _editorPane;
    }
    if (_editContext != nullptr) {
        const std::array<uint8_t, 4>& o = _editContext->drawingOptions;
        eSetDrawOptions(o[0], o[1], o[2], o[3]);
    }
}

// Hit-tests the root from a to b; the root's box is the running box.
eSelection pickInRoot(eExpr& root, oPoint a, oPoint b) {
    eSelection out;
    const DrawStateSaver saved;
    useEditorPane();
    eComputeScreenBox(root);
    root.pickAt(a, b, out);
    return out;
}

eDrawBox rootBox(eExpr& root) {
    const DrawStateSaver saved;
    useEditorPane();
    eComputeScreenBox(root);
    return _drawRect;
}

// A press in the ruler band of a paragraph: a marker drag is followed until the release.
void rulerMouseDown(oPoint p) {
    const RulerPress press = eRulerPress(*_rulerHit.paragraph, _rulerHit.box, p);
    _rulerHit = eRulerHit{};
    if (press != RulerPress::DRAG_STOP && press != RulerPress::DRAG_MARGIN) {
        return;
    }
    if (auto* widget = dynamic_cast<oWidget*>(_editorPane)) {
        widget->trackDrag([](oPoint q) { eRulerDragTo(q); },
                          [](oPoint q) {
                              eRulerRelease(q);
                              return 0;
                          });
    }
}

bool isCaretOrEmptyRows(const eSelection& s) {
    return s.start == s.end || s.rowStart == s.rowEnd;
}

} // namespace

void eMouseDown(oPoint p) {
    _mouseDownPoint = p;
    if (_controlKeyDown != 0) {
        kStartMouseNudge(p);
        return;
    }
    eExpr* root = editedRoot();
    _rulerHit = eRulerHit{};
    const eSelection picked =
        root != nullptr && _editorPane != nullptr ? pickInRoot(*root, p, p) : eSelection{};
    if (_rulerHit.paragraph != nullptr) {
        // A press in a ruler keeps the selection: only an edit of the ruler moves the caret.
        rulerMouseDown(p);
        return;
    }
    if (_shiftKeyDown == 0) {
        eToggleHilite();
        if (_editContext != nullptr) {
            _editContext->clearSelections();
        }
    }
    if (root == nullptr || _editorPane == nullptr) {
        return;
    }
    _dragSelection = picked;
    if (_dragSelection.owner == nullptr) {
        return;
    }
    eHiliteSelection(_dragSelection, true, true);
    if (auto* widget = dynamic_cast<oWidget*>(_editorPane)) {
        widget->trackDrag([](oPoint q) { eMouseDrag(q); },
                          [](oPoint /*q*/) {
                              eMouseUp();
                              return 0;
                          },
                          [](oPoint /*q*/) { eDragRehilite(); });
    }
}

void eMouseDrag(oPoint q) {
    eExpr* root = editedRoot();
    if (root == nullptr) {
        QV_CHECK(false, "e drag");
        return;
    }
    eSelection next = pickInRoot(*root, _mouseDownPoint, q);
    if (next.owner == nullptr) {
        // A point outside the root is moved onto its box and tried again.
        const eDrawBox box = rootBox(*root);
        oPoint moved = q;
        if (q.y >= box.bottom) {
            moved = {box.right - 1, box.bottom - 1};
        } else if (q.y < box.top) {
            moved = {box.left, box.top};
        } else if (q.x >= box.right) {
            moved.x = box.right - 1;
        } else if (q.x < box.left) {
            moved.x = box.left;
        } else {
            return;
        }
        next = pickInRoot(*root, _mouseDownPoint, moved);
        if (next.owner == nullptr) {
            return;
        }
    }
    const eSelection old = _dragSelection;
    if (next == old) {
        return;
    }
    const bool sameOwner = next.owner == old.owner;
    if (sameOwner && next.rowStart == old.rowStart && next.rowEnd == old.rowEnd &&
        next.start != next.end && old.start != old.end) {
        // Only the column ranges between the old and the new ends change.
        eHiliteSelection({next.owner, old.end, next.end, next.rowStart, next.rowEnd}, false, true);
        eHiliteSelection({next.owner, old.start, next.start, next.rowStart, next.rowEnd}, false,
                         true);
    } else if (sameOwner && next.start == old.start && next.end == old.end &&
               next.rowStart != next.rowEnd && old.rowStart != old.rowEnd) {
        eHiliteSelection({next.owner, next.start, next.end, old.rowEnd, next.rowEnd}, false, true);
        eHiliteSelection({next.owner, next.start, next.end, old.rowStart, next.rowStart}, false,
                         true);
    } else {
        eHiliteSelection(old, true, true);
        eHiliteSelection(next, true, true);
    }
    _dragSelection = next;
}

void eMouseUp() {
    if (_editContext == nullptr || _dragSelection.owner == nullptr) {
        return;
    }
    const eSelection* added = eAddSelectionRecord(&_dragSelection);
    eResetInsertion();
    // The palette's style cell follows the selection.
    seam<EditHost>().styleChanged();
    if (added == &_removedSelection) {
        const eSelection removed = _removedSelection;
        eHiliteSelection(_dragSelection, true, true);
        eHiliteSelection(removed, _caretShown, true);
        if (_doubleClick != 0) {
            eAddSelectionRecord(&_dragSelection);
            eHiliteSelection(_dragSelection, _caretShown, true);
        }
        return;
    }
    if (isCaretOrEmptyRows(_dragSelection) && !_caretShown) {
        // The press drew the caret; the blink has it hidden now.
        eHiliteSelection(_dragSelection, true, false);
    }
}

void eDragRehilite() {
    eHiliteSelection(_dragSelection, true, true);
}

} // namespace qv

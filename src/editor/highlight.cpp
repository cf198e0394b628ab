/*
 * Draws selection records by inversion on the editor's pane. The public calls go through
 * inEditorPane, which does nothing without a pane and otherwise points the global ports at it
 * before running its step. Within that step the selection's owner narrows the shared _drawRect to
 * the selected part, and its shape decides the drawing: a bar for a caret, one block, or three
 * bands for a range over several lines. Since a second inversion undoes the first, calls must come
 * in pairs around a change, with _caretShown unchanged between them.
 */
#include "editor/highlight.h"

#include <array>

#include "editor/expr.h"
#include "editor/layout.h"
#include "editor/paragraph.h"
#include "editor/selection.h"
#include "framework/graph_port.h"

namespace qv {

oGraphPort* _editorPane = nullptr;
bool _caretShown = false;

namespace {

void invertBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // An empty box is skipped, so a range over just two lines can pass a middle band of no height.
    if (right <= left || bottom <= top) {
        return;
    }
    const std::array<oPoint, 4> corners = {oPoint{left, top}, oPoint{right, top},
                                           oPoint{right, bottom}, oPoint{left, bottom}};
    // The fill colour does not matter: inversion flips whatever is there.
    _editPort->paintPolygon(corners, &_editPort->foreColor, TransferMode::TM_INVERT, 0,
                            /*shape=*/3);
}

// Runs `step` with the editor's pane as the measuring and drawing port and the edit
// context's drawing options; the drawing state is put back afterwards.
template <class Step>
void inEditorPane(const Step& step) {
    if (_editorPane == nullptr) {
        return;
    }
    const DrawStateSaver saved;
    _editPane = _editorPane;
    _editPort = _editorPane;
    if (_editContext != nullptr) {
        const std::array<uint8_t, 4>& o = _editContext->drawingOptions;
        eSetDrawOptions(o[0], o[1], o[2], o[3]);
    }
    step();
}

void hiliteInPane(const eSelection& selection, bool caret, bool ranges) {
    if (selection.owner == nullptr) {
        return;
    }
    eComputeScreenBox(*selection.owner);
    if (_drawRect.bottom < _drawRect.top || _drawRect.right < _drawRect.left) {
        return;
    }
    // Cleared first because the owner reports through this global: if it is still all zero after
    // selectionRect, the range is one plain rectangle.
    _lineInsets = {};
    selection.owner->selectionRect(selection);
    _editPort->clipToZone(nullptr);
    eDrawBox box = _drawRect;
    if (box.right == box.left) {
        if (caret) {
            invertBox(box.left, box.top, box.left + 1, box.bottom);
        }
        return;
    }
    if (box.bottom == box.top) {
        if (caret) {
            invertBox(box.left, box.top, box.right, box.top + 1);
        }
        return;
    }
    if (!ranges) {
        return;
    }
    if (_lineInsets == std::array<int32_t, 4>{}) {
        invertBox(box.left, box.top, box.right, box.bottom);
        return;
    }
    // For a box 0,0 to 100,60 with insets 30, 20, 40, 20, the bands are x 30-100 at y 0-20, x
    // 0-100 at y 20-40 and x 0-60 at y 40-60. They must not overlap, or the shared part would be
    // inverted back.
    const auto [firstInset, firstHeight, lastInset, lastHeight] = _lineInsets;
    invertBox(box.left + firstInset, box.top, box.right, box.top + firstHeight);
    invertBox(box.left, box.top + firstHeight, box.right, box.bottom - lastHeight);
    invertBox(box.left, box.bottom - lastHeight, box.right - lastInset, box.bottom);
}

} // namespace

void eHiliteSelection(const eSelection& selection, bool caret, bool ranges) {
    inEditorPane([&selection, caret, ranges] { hiliteInPane(selection, caret, ranges); });
}

void eHiliteSelections(bool caret, bool ranges) {
    if (_editContext == nullptr) {
        return;
    }
    inEditorPane([caret, ranges] {
        for (const eSelection& record : _editContext->records()) {
            hiliteInPane(record, caret, ranges);
        }
    });
}

void eShowCaretBlink() {
    eHiliteSelections(true, false);
    _caretShown = !_caretShown;
}

void eToggleHilite() {
    // Hidden carets are left out, otherwise this call would draw them while _caretShown still says
    // they are hidden.
    eHiliteSelections(_caretShown, true);
}

} // namespace qv

// The operations of a notebook that its views call: presses and mouse tracking, focus,
// drawing, the pointer and the caret.

#include <algorithm>

#include "base/error_stack.h"
#include "dispatch/drag_drop.h"
#include "display/click.h"
#include "display/comment_commands.h"
#include "display/comment_edit.h"
#include "display/draw.h"
#include "display/highlight.h"
#include "display/layout_notebook.h"
#include "display/notebook_fonts.h"
#include "display/notebook_view.h"
#include "display/pointer_hints.h"
#include "display/prefs_menus.h"
#include "display/right_click.h"
#include "display/selection_hilite.h"
#include "graph/animation.h"
#include "graph/graph_image.h"
#include "graph/table_edit.h"
#include "math/apply.h"
#include "math/equiv.h"
#include "math/knowledge.h"
#include "math/rederive.h"
#include "math/row_horizon.h"
#include "math/store.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/open_timing.h"
#include "x11/input.h"
#include "x11/key_codes.h"
#include "x11/x_helpers.h"

namespace qv {
namespace {

// Where the button went down, and the hit shown while the button is held.
oPoint _clickOrigin;
SelRec _pendingHit{nullptr, 0};

bool SameHit(const SelRec& a, const SelRec& b) {
    return a.obj == b.obj && a.pos == b.pos;
}

void MovePendingHilite(const SelRec& hit) {
    if (SameHit(hit, _pendingHit)) {
        return;
    }
    if (_pendingHit.obj != nullptr) {
        HiliteSelEntry(_pendingHit);
    }
    if (hit.obj != nullptr) {
        HiliteSelEntry(hit);
    }
    _pendingHit = hit;
}

void RemovePendingHilite() {
    if (_pendingHit.obj != nullptr) {
        HiliteSelEntry(_pendingHit);
    }
    _pendingHit = SelRec{nullptr, 0};
}

void ClickTrackMove(Notebook& notebook, oPoint point) {
    SelRec hit{nullptr, 0};
    if (ClickObj(notebook.root, _clickOrigin, point, &hit)) {
        MovePendingHilite(hit);
    }
}

// Control and Alt: every object of the hit's row equal to it, each whole.
void SelectEveryEqual(const SelRec& hit) {
    const MathObj row = RowOf(hit.obj);
    if (row == nullptr) {
        return;
    }
    UnselectAll();
    const MathObj like = hit.obj;
    ForEachObj(row, [like](MathObj obj) {
        if (SameObj(obj, like)) {
            SelectAdd(obj, SEL_WHOLE);
        }
    });
}

void ClickTrackUp(Notebook& notebook, oPoint point) {
    if (_pendingHit.obj == nullptr) {
        return;
    }
    SelRec hit{nullptr, 0};
    if (_controlKeyDown != 0 && _optionKeyDown != 0) {
        ShowSelection(false);
        if (ClickObj(notebook.root, _clickOrigin, point, &hit) && hit.obj != nullptr) {
            // The pending highlight is hidden with the rest; the new selection shows itself.
            RemovePendingHilite();
            SelectEveryEqual(hit);
        } else {
            RemovePendingHilite();
        }
        ShowSelection(true);
        return;
    }
    if (_shiftKeyDown != 0) {
        RemovePendingHilite();
        ShowSelection(false);
        if (ClickObj(notebook.root, _clickOrigin, point, &hit) && hit.obj != nullptr) {
            SelectObj(hit.obj, hit.pos);
            if (_doubleClick != 0) {
                SelectObj(hit.obj, hit.pos);
            }
        }
        ShowSelection(true);
        return;
    }
    if (ClickObj(notebook.root, _clickOrigin, point, &hit) && hit.obj != nullptr) {
        // The pending highlight becomes the selection's own: it stays drawn.
        MovePendingHilite(hit);
        _pendingHit = SelRec{nullptr, 0};
        SelectObj(hit.obj, hit.pos);
        return;
    }
    RemovePendingHilite();
}

// Tracking abandoned: the pending highlight goes.
void ClickTrackCancel() {
    RemovePendingHilite();
}

// A press on nothing: conclusions waiting to be computed again are computed now, and graphs
// without a picture are drawn again.
void ClickOnNothing(Notebook& notebook) {
    if (notebook.settings.immediateRecalc != 0 || SelectionCount() != 0) {
        return;
    }
    if (notebook.settings.autoReCompute != 0) {
        RunReComputeQueue();
    }
    if (notebook.settings.graphRedrawOff == 0) {
        RedrawAllGraphs();
    }
}

} // namespace

void Notebook::textInput(uint16_t character) {
    CommentTextInput(character);
}

namespace {

// Tracking left by an error takes its pending highlight with it.
struct CancelTrack {
    bool done = false;
    CancelTrack() = default;
    ~CancelTrack() {
        if (!done) {
            ClickTrackCancel();
        }
    }
    CancelTrack(const CancelTrack&) = delete;
    CancelTrack& operator=(const CancelTrack&) = delete;
    CancelTrack(CancelTrack&&) = delete;
    CancelTrack& operator=(CancelTrack&&) = delete;
};

} // namespace

void Notebook::click(oPoint point) {
    const EmptiedCellLeave leave;
    LayOutWaitingRows(*this);
    SetNotebookFonts(_curSettings != nullptr ? _curSettings : &settings);
    // A press on a running animation only stops it; elsewhere it stops it and goes on.
    if (_notebookPort != nullptr) {
        SetCurPort(_notebookPort);
    }
    if (AnimationClick(point)) {
        return;
    }
    // Control on the highlight picks the selection up to drag it elsewhere.
    if (_controlKeyDown != 0 && HitSelection(point, nullptr, nullptr)) {
        if (_notebookPort != nullptr) {
            SetCurPort(_notebookPort);
        }
        DragSelection(point);
        return;
    }
    // A click chooses what the next keys act on: both sides of an apply no longer.
    FinishApply();
    if (_shiftKeyDown == 0) {
        ShowSelection(false);
        UnselectAll();
        ShowSelection(true);
    }
    _clickOrigin = point;
    _pendingHit = SelRec{nullptr, 0};
    if (CurrentNotebook() == nullptr) {
        makeCurrent();
        _notebookPort = viewCount > 0 ? views[0] : nullptr;
    }
    NotebookView* view = _notebookPort;
    if (view != nullptr) {
        SetCurPort(view);
    }
    SelRec hit{nullptr, 0};
    if (!ClickObj(root, point, point, &hit)) {
        ClickOnNothing(*this);
        return;
    }
    if (hit.obj == nullptr) {
        // Hit, with nothing to select (an outline toggled, a conclusion queued).
        return;
    }
    MovePendingHilite(hit);
    if (view == nullptr) {
        ClickTrackUp(*this, point);
        return;
    }
    // The view follows the mouse. A button already up when tracking starts (a quick click)
    // reports no moves and no usable end point: the press point is where it ended.
    bool moved = false;
    CancelTrack cancel;
    (void)view->trackDrag(
        [this, &moved](oPoint p) {
            moved = true;
            ClickTrackMove(*this, p);
        },
        [this, &moved, point](oPoint p) {
            ClickTrackUp(*this, moved ? p : point);
            return 0;
        });
    cancel.done = true;
}

bool Notebook::rightClick(oPoint point) {
    LayOutWaitingRows(*this);
    SetNotebookFonts(&settings);
    FinishApply();
    _clickOrigin = point;
    _pendingHit = SelRec{nullptr, 0};
    NotebookView* view = _notebookPort;
    if (view != nullptr) {
        SetCurPort(view);
    }
    // The object hit answers: a menu runs its item on it, a field takes the choice. A right
    // press on nothing still runs what a left one would.
    SelRec hit{nullptr, 0};
    if (!RClickRoot(root, point, point, &hit)) {
        ClickOnNothing(*this);
        return false;
    }
    if (hit.obj != nullptr && IsLiveObj(hit.obj)) {
        ShowSelection(false);
        UnselectAll();
        SelectObj(hit.obj, hit.pos);
        ShowSelection(true);
    }
    return true;
}

void Notebook::activate(NotebookView* port) {
    _notebookPort = port;
    makeCurrent();
    SetNotebookFonts(&settings);
    UpdatePrefMenus();
    if (port != nullptr) {
        SetCurPort(port);
    }
    ShowSelection(true);
}

void Notebook::deactivate(NotebookView* port) {
    SetNotebookFonts(&settings);
    if (port != nullptr) {
        SetCurPort(port);
    }
    ShowSelection(false);
    ClearCaretSave();
    EndCommentEdit();
    ClearCurrentNotebook();
    _notebookPort = nullptr;
}

void Notebook::drawView(const oZone& zone, NotebookView* view) {
    if (view == nullptr || root == nullptr || SubObjCount(root) <= FirstSubObjIndex(root)) {
        return;
    }
    const MathObj theory = _curTheory;
    ClearCurrentTheory();
    if (CurrentNotebook() == this) {
        FlushKnowledgeLight();
    }
    // Laying out below may move or grow the selection's boxes (a new graph gets its box only
    // here), so the highlight is taken off whole, over the boxes it was drawn with, and put
    // back whole over the new ones: inverting twice over different boxes leaves bars behind.
    const bool front = view == _notebookPort && CurrentNotebook() == this && _hiliteShown;
    SetNotebookFonts(&settings);
    SetCurPort(view);
    if (front) {
        HiliteSelection();
    }
    // Scrolled down to the rows an open left for later before idle time laid them out.
    if (zone.bottom - view->resolution / 2 > DeferredRowsTop(root)) {
        LayOutWaitingRows(*this);
    }
    SetNotebookFonts(&settings);
    SetCurPort(view);
    view->clipToZone(&zone);
    // What was there before goes: an expose the program sent itself does not clear.
    view->eraseZone(zone);
    _updateBox = zone;
    const int32_t margin = view->resolution / 2;
    NoteOpenPhase("drawstart");
    PlaceObj(root, oPoint{margin, margin});
    NoteRowsDrawn(&xWaitForServer);
    view->clipToZone(nullptr);
    if (front) {
        HiliteSelection();
    }
    if (theory != nullptr) {
        SetTheoryImmature(theory);
    }
}

void Notebook::cursorAt(oPoint point, int32_t* shape, int32_t* hint, oZone* rect, int32_t width,
                        int32_t height) {
    const PointerHint answer = PointerHintAt(root, point, width, height, _controlKeyDown != 0);
    *shape = answer.shape;
    *hint = answer.hint;
    *rect = answer.rect;
}

void Notebook::blinkCaret() {
    BlinkCaret();
}

} // namespace qv

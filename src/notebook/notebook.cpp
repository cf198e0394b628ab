/*
 * Keeps the list of open notebooks, the globals that point into the current one and each
 * notebook's views. A notebook links itself into the list when made, becomes current through
 * makeCurrent, and is destroyed when its last view is removed, clearing whatever globals still
 * point into it. Idle time goes first to queued conclusions, then to graphs. The Doc functions
 * work on the current notebook and, apart from marking a change, do nothing of note without one.
 */
#include "notebook/notebook.h"

#include <algorithm>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "framework/owned.h"
#include "framework/scoped_value.h"
#include "framework/undo_on_throw.h"
#include "math/current_notebook.h"
#include "math/graph_work.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/rederive.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "math/view_services.h"
#include "notebook/comment_editing.h"
#include "notebook/document_views.h"
#include "notebook/edit_modes.h"
#include "notebook/graph_drawing.h"
#include "notebook/undo.h"
#include "notebook/view_caches.h"

namespace qv {

Notebook* _notebookList = nullptr;

bool IsOpenNotebook(const Notebook* notebook) {
    // The argument is only compared, never followed, so a pointer to a notebook that has since
    // closed may be passed.
    for (const Notebook* n = _notebookList; n != nullptr; n = n->next) {
        if (n == notebook) {
            return true;
        }
    }
    return false;
}

NotebookSettings* _curSettings = nullptr;
bool _autoCasing = false;
NotebookView* _notebookPort = nullptr;
bool _commandChanged = false;
bool _reComputeRunning = false;

MathObj FirstSelected() noexcept {
    return CurrentSelList() != nullptr ? CurrentSelList()[0].obj : nullptr;
}

Notebook::Notebook() {
    // The settings are copied, so later changes to either notebook leave the other alone.
    if (CurrentNotebook() != nullptr && _curSettings != nullptr) {
        settings = *_curSettings;
    } else {
        settings.setDefaults();
    }
    init();
}

void Notebook::init() {
    root = NewNotebookRootObj(this);
    ClearSelList(selection.data());
    next = _notebookList;
    _notebookList = this;
    userName.fill('\0');
    userDetail.fill('\0');
    pendingAnimation = nullptr;
    pendingGraphScales = nullptr;
    locked = false;
    lockKey = 0;
}

// The undo record and the caches let go of the notebook while its rows still exist, and the
// globals are compared with the root before it is disposed of. Disposing of the root first would
// leave them holding dead rows.
Notebook::~Notebook() {
    ClearCurrentTheory();
    // Entries of the undo record hold handles into this notebook's rows.
    UndoForgetNotebook(this);
    seam<ViewCaches>().forgetNotebook(*this);
    if (CurrentNotebook() == this) {
        SetCurrentNotebook(nullptr);
    }
    // The other globals are only left alone when they point elsewhere: a view deactivates
    // its notebook before it goes, but nothing may keep pointing into a deleted one.
    if (CurrentSelList() == selection.data()) {
        SetCurrentSelList(nullptr);
    }
    if (CurrentTheoryRoot() == root) {
        SetCurrentTheoryRoot(nullptr);
    }
    if (_curSettings == &settings) {
        _curSettings = nullptr;
    }
    DisposeObj(root);
    root = nullptr;
    unlink();
}

void Notebook::unlink() noexcept {
    // Walking the links rather than the notebooks lets the head of the list be removed like any
    // other entry. A notebook that is not in the list changes nothing.
    for (Notebook** link = &_notebookList; *link != nullptr; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            return;
        }
    }
}

void Notebook::makeCurrent() {
    SetCurrentNotebook(this);
    SetCurrentSelList(selection.data());
    SetCurrentTheoryRoot(root);
    _curSettings = &settings;
    _autoReSimplify = settings.autoSimplify != 0;
    _autoCasing = settings.autoCasing != 0;
    _arbitraryConstants = settings.autoCasing != 0;
}

void Notebook::addView(NotebookView* view) {
    // Checked before anything is stored, so a refused view leaves the array and the count as they
    // were.
    if (viewCount >= MAX_NOTEBOOK_VIEWS) {
        xThrowError(TooManyViewsError);
    }
    views[static_cast<size_t>(viewCount)] = view;
    ++viewCount;
}

// May destroy the notebook before returning, so a caller must not touch it afterwards unless it
// knows another view remains.
void Notebook::removeView(NotebookView* view) {
    NotebookView** const used = views.data() + viewCount;
    NotebookView** const found = std::find(views.data(), used, view);
    if (found == used) {
        QV_CHECK(false, "My view haven't found...");
        return;
    }
    // Closes the gap and keeps the order: removing B from A, B, C leaves A, C and a null slot, so
    // the used views stay at the front.
    std::copy(found + 1, used, found);
    --viewCount;
    views[static_cast<size_t>(viewCount)] = nullptr;
    if (viewCount == 0) {
        // A notebook lives exactly as long as some view shows it.
        oDestroy(this);
    }
}

bool Notebook::idle() {
    // A running command (or the question it asks) may still hold a part idle work would
    // replace.
    if (_commandDepth > 0) {
        return false;
    }
    // Graphs get a turn only once no conclusion is waiting, and a call that did one kind of work
    // returns before trying the next.
    if (idleReManip()) {
        return true;
    }
    if (idleDrawGraphs()) {
        return true;
    }
    return idleDone();
}

bool Notebook::idleReManip() {
    // The flag returns to its former value on leaving, even if the step throws.
    const ScopedValue<bool> running(_reComputeRunning, true);
    return ReComputeStep(*this);
}

bool Notebook::idleDrawGraphs() {
    return seam<GraphDrawing>().drawNext(*this);
}

void Notebook::stopGraphs() {
    seam<GraphWork>().stopTree(root);
    invalViews();
}

bool Notebook::idleDone() {
    // Nothing is left: the window may blink its caret. Answering that work remains would
    // keep the caret from ever blinking.
    return false;
}

void ClearCurrentNotebook() {
    SetCurrentNotebook(nullptr);
    SetCurrentSelList(nullptr);
    SetCurrentTheoryRoot(nullptr);
    _curSettings = nullptr;
}

// Without a current notebook the page breaks still go stale and the command still counts as having
// changed something.
void DocSetNotebookChanged() {
    if (CurrentNotebook() != nullptr) {
        CurrentNotebook()->changed = true;
    }
    seam<DocumentViews>().markPageBreaksStale();
    _commandChanged = true;
}

void CheckNotebookUnlocked() {
    if (CurrentNotebook() != nullptr && CurrentNotebook()->locked) {
        xThrowError(PasswordLockedError);
    }
}

void DocRelayoutViews(MathObj obj, int32_t position, const std::array<int32_t, 4>* rect) {
    if (CurrentNotebook() == nullptr) {
        return;
    }
    Notebook& notebook = *CurrentNotebook();
    // Every view is laid out again, but only the active port is given the object and rectangle to
    // reveal; the others receive null for both.
    for (int32_t i = 0; i < notebook.viewCount; ++i) {
        NotebookView* view = notebook.views[static_cast<size_t>(i)];
        if (view == _notebookPort) {
            seam<DocumentViews>().layoutAndReveal(*view, notebook, obj, position, rect);
        } else {
            seam<DocumentViews>().layoutAndReveal(*view, notebook, nullptr, position, nullptr);
        }
    }
}

void DocRevealInViews(MathObj obj, int32_t position) {
    RelayoutViews(obj, position, nullptr);
    if (CurrentNotebook() != nullptr) {
        CurrentNotebook()->invalViews();
    }
}

void DocRevealSelection() {
    if (CurrentNotebook() == nullptr) {
        return;
    }
    // A comment being edited takes precedence over the selection, which is revealed only when its
    // first entry holds an object.
    if (MathObj edited = seam<CommentEditing>().editedComment(); edited != nullptr) {
        RevealInViews(edited, SEL_WHOLE);
    } else if (CurrentSelList() != nullptr && CurrentSelList()[0].obj != nullptr) {
        RevealInViews(CurrentSelList()[0].obj, CurrentSelList()[0].pos);
    }
}

void DocRefreshNotebook() {
    if (CurrentNotebook() == nullptr) {
        return;
    }
    seam<GraphWork>().recomputeTree(CurrentNotebook()->root);
    seam<ViewCaches>().flushPictures();
    ShowSelection(false);
    {
        // If the rebuild throws, this shows the selection hidden above again. On the normal path
        // that waits until the selection has been revealed in the new layout.
        const UndoOnThrow shown([] { ShowSelection(true); });
        ErrorFrame frame;
        RebuildKnowledgeFully(CurrentNotebook()->root);
        InvalNotebook(CurrentNotebook());
    }
    RevealSelection();
    ShowSelection(true);
    UndoOutdated();
}

void Notebook::invalViews() {
    for (int32_t i = 0; i < viewCount; ++i) {
        // Empty slots are skipped.
        if (views[static_cast<size_t>(i)] != nullptr) {
            seam<DocumentViews>().invalidate(*views[static_cast<size_t>(i)]);
        }
    }
}

void Notebook::invalAll() {
    invalViews();
    if (root == nullptr) {
        return;
    }
    // Visits the whole tree, not just the root's children, and drops a picture only where the
    // object has one. The views were already invalidated, so a missing root skips this part alone.
    ForEachObj(root, [](MathObj obj) {
        if (HasRowPicture(obj)) {
            seam<ViewCaches>().forgetPicture(obj);
        }
    });
}

void Notebook::refreshComments() {
    seam<CommentEditing>().refreshComments(root);
    invalViews();
}

} // namespace qv

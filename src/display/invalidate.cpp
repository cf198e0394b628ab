#include "display/invalidate.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/assert_log.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/layout.h"
#include "display/notebook_fonts.h"
#include "display/notebook_view.h"
#include "display/palette_window.h"
#include "display/pix_hash.h"
#include "display/theory_layout.h"
#include "framework/at_scope_end.h"
#include "framework/graph_port.h"
#include "math/declarations.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/outline.h"
#include "numeric/value_table.h"

namespace qv {
namespace {

struct SavedBox {
    MathObj obj = nullptr;
    std::array<int32_t, OBJ_BOX_WORDS> box{};
};

bool IsTheory(MathObj obj) {
    return (TypeClassBits(ObjType(obj)) & CLASS_THEORY) != 0;
}

void ClearDrawn(MathObj obj) {
    Blk(obj).flags &= static_cast<uint8_t>(~OBJ_DRAWN);
}

// Clears the drawn mark of p's children from index on.
void ClearDrawnFrom(MathObj p, int32_t index) {
    for (int32_t i = index; i < SubObjCount(p); ++i) {
        if (GetSubObj(p, i) != nullptr) {
            ClearDrawn(GetSubObj(p, i));
        }
    }
}

oZone CurrentAbsBox() {
    return oZone{M[M_ABS_LEFT], M[M_ABS_TOP], M[M_ABS_RIGHT], M[M_ABS_BOTTOM], 0, 0};
}

oZone AbsBoxOf(MathObj obj) {
    GetObjBox(obj);
    return CurrentAbsBox();
}

bool HasArea(const oZone& z) {
    return z.left < z.right && z.top < z.bottom;
}

NotebookView* FrontNotebookView() {
    return CurrentNotebook() != nullptr ? _notebookPort : nullptr;
}

void InvalFront(const oZone& zone) {
    NotebookView* view = FrontNotebookView();
    if (view != nullptr && HasArea(zone)) {
        view->invalidate(&zone);
    }
}

// A declaration can change how its name is shown everywhere; a row picture shows what
// changed.
// Tells each theory on the way up which of its rows lose their layout: only those are laid
// out again. A theory itself losing it (not through one of its rows) lays out all its rows.
void NoteUnlaidFrom(MathObj obj) {
    if (IsTheory(obj)) {
        NoteTheoryUnlaid(obj);
    }
    for (MathObj o = obj; o != nullptr; o = ParentOf(o)) {
        NoteRowUnlaid(o);
    }
}

void DropUpward(MathObj obj) {
    for (MathObj o = obj; o != nullptr; o = ParentOf(o)) {
        if (ObjType(o) == OBJ_DECLARATION) {
            InvalWholeNotebook(CurrentNotebook());
            // A new or changed declaration changes the variables palette's keys.
            RebuildPalettes();
        }
        if (HasRowPicture(o)) {
            PixHashForget(o);
        }
    }
}

// Invalidates row `index` of theory `p` and what follows it on its line, or everything
// from its top down.
void InvalFromRow(MathObj p, MathObj row, bool below) {
    NotebookView* view = FrontNotebookView();
    ClearDrawn(p);
    const oZone theory = AbsBoxOf(p);
    const oZone r = AbsBoxOf(row);
    const oZone visible = view != nullptr ? view->bounds : oZone{};
    oZone area;
    if (below) {
        area = oZone{
            visible.left, r.top, visible.right, std::max(theory.bottom, visible.bottom), 0, 0};
    } else {
        const int32_t next = RowVisibleEnd(p, IndexInParent(row));
        const int32_t bottom = next < SubObjCount(p) && GetSubObj(p, next) != nullptr
                                   ? AbsBoxOf(GetSubObj(p, next)).top
                                   : theory.bottom;
        area = oZone{r.left, r.top, std::max(theory.right, visible.right), bottom, 0, 0};
    }
    InvalFront(area);
    ClearDrawnFrom(p, IndexInParent(row));
}

// One entry of the chain walk: e was laid out again under p.
bool InvalStep(MathObj e, const SavedBox& saved) {
    const MathObj p = ParentOf(e);
    const ObjBlock& b = Blk(e);
    const bool rightChanged = b.box[BOX_RIGHT] != saved.box[BOX_RIGHT];
    const bool bottomChanged = b.box[BOX_BOTTOM] != saved.box[BOX_BOTTOM];
    if (IsTermListType(p) && !IsTheory(p)) {
        if (bottomChanged) {
            InvalObjRect(p);
            return false;
        }
        if (rightChanged) {
            ClearDrawn(p);
            const oZone parent = AbsBoxOf(p);
            const oZone child = AbsBoxOf(e);
            InvalFront(oZone{child.left, parent.top, parent.right, parent.bottom, 0, 0});
            ClearDrawnFrom(p, IndexInParent(e));
        }
        return true;
    }
    if (IsRowObj(e) && IsTheory(p)) {
        if (rightChanged) {
            InvalFromRow(p, e, /*below=*/false);
        }
        if (bottomChanged) {
            InvalFromRow(p, e, /*below=*/true);
        }
        return true;
    }
    if (rightChanged || bottomChanged) {
        InvalObjRect(p);
    }
    return true;
}

void Relayout(Notebook& notebook, NotebookView& view) {
    const MathObj root = notebook.root;
    const int32_t left = Blk(root).box[BOX_LEFT];
    const int32_t top = Blk(root).box[BOX_TOP];
    SetNotebookFonts(&notebook.settings);
    SetDispMetrics(view);
    ResizeObj(root, 0);
    OffsetObj(root, left - Blk(root).box[BOX_LEFT], top - Blk(root).box[BOX_TOP]);
}

} // namespace

void ClearLaidOutMarksUp(MathObj obj) {
    bool pictureDropped = false;
    NoteUnlaidFrom(obj);
    for (MathObj o = obj; o != nullptr; o = ParentOf(o)) {
        Blk(o).flags &= static_cast<uint8_t>(~(OBJ_LAID_OUT | OBJ_DRAWN));
        if (!pictureDropped && IsRowObj(o)) {
            PixHashForget(o);
            pictureDropped = true;
        }
    }
}

void InvalObjRect(MathObj obj) {
    if (obj == nullptr) {
        QV_CHECK(false, "obj");
        return;
    }
    ClearDrawn(obj);
    Notebook* notebook = CurrentNotebook();
    if (notebook != nullptr) {
        const bool whole = obj == notebook->root;
        const oZone box = whole ? oZone{} : AbsBoxOf(obj);
        for (int32_t i = 0; i < notebook->viewCount; ++i) {
            NotebookView* view = notebook->views[static_cast<size_t>(i)];
            if (view == nullptr) {
                continue;
            }
            if (whole) {
                view->invalidate(nullptr);
            } else if (HasArea(box)) {
                view->invalidate(&box);
            }
        }
    }
    DropUpward(obj);
}

void InvalObjZone(MathObj obj, const oZone& zone) {
    if (obj == nullptr) {
        QV_CHECK(false, "obj");
        return;
    }
    ClearDrawn(obj);
    if (Notebook* notebook = CurrentNotebook(); notebook != nullptr && HasArea(zone)) {
        for (int32_t i = 0; i < notebook->viewCount; ++i) {
            if (NotebookView* view = notebook->views[static_cast<size_t>(i)]) {
                view->invalidate(&zone);
            }
        }
    }
    DropUpward(obj);
}

void InvalObjInViews(MathObj obj) {
    if (obj == nullptr) {
        QV_CHECK(false, "start");
        return;
    }
    InvalObjRect(obj);
    const MathObj parent = ParentOf(obj);
    if (parent != nullptr && ObjType(parent) == OBJ_VALUE_TABLE && IndexInParent(obj) == 1) {
        // An edit of the cell text waits to be written back into its cell.
        if (TableFields(parent).selectedCell != TABLE_NO_CELL) {
            TableFields(parent).flags |= TABLE_EDIT_PENDING;
        }
        return;
    }
    std::vector<SavedBox> chain;
    NoteUnlaidFrom(obj);
    for (MathObj o = obj; o != nullptr && chain.size() < MAX_INVAL_CHAIN; o = ParentOf(o)) {
        Blk(o).flags &= static_cast<uint8_t>(~OBJ_LAID_OUT);
        chain.push_back(SavedBox{o, Blk(o).box});
    }
    if (chain.size() == MAX_INVAL_CHAIN) {
        // Ancestors beyond the recorded chain would keep a stale layout: everything goes.
        InvalWholeNotebook(CurrentNotebook());
        if (ParentOf(chain.back().obj) != nullptr) {
            ClearLaidOutMarksUp(chain.back().obj);
        }
        return;
    }
    NotebookView* view = FrontNotebookView();
    if (view == nullptr || CurrentNotebook()->root == nullptr) {
        return;
    }
    Relayout(*CurrentNotebook(), *view);
    // From the child of the top-most recorded object down to obj.
    for (size_t k = chain.size() - 1; k-- > 0;) {
        if (!InvalStep(chain[k].obj, chain[k])) {
            break;
        }
    }
}

void RedrawObjInFront(MathObj obj) {
    if (obj == nullptr) {
        QV_CHECK(false, "start");
        return;
    }
    NotebookView* view = FrontNotebookView();
    MathObj r = obj;
    oZone old;
    if (view != nullptr) {
        SetCurPort(view);
        for (int32_t steps = 0; steps < 2 && ParentOf(r) != nullptr && !IsRowObj(ParentOf(r)) &&
                                !IsTheory(ParentOf(r));
             ++steps) {
            r = ParentOf(r);
        }
        if (ParentOf(r) != nullptr && !IsTheory(ParentOf(r))) {
            r = ParentOf(r);
        }
        old = AbsBoxOf(r);
    }
    InvalObjInViews(obj);
    if (view == nullptr) {
        return;
    }
    SetCurPort(view);
    const oZone now = AbsBoxOf(r);
    if (HasArea(old)) {
        view->eraseZone(old);
    }
    if (!oZoneContains(old, now)) {
        view->eraseZone(now);
    }
    _updateBox = now;
    M[M_PAREN_STYLE] = ObjParenStyle(r);
    ObjBlock& b = Blk(r);
    const std::array<int32_t, OBJ_BOX_WORDS> relative = b.box;
    b.box[BOX_LEFT] = now.left;
    b.box[BOX_TOP] = now.top;
    b.box[BOX_RIGHT] = now.right;
    b.box[BOX_BOTTOM] = now.bottom;
    // The box goes back to its offsets from the parent however the drawing ends.
    const AtScopeEnd relativeAgain([r, &relative] { Blk(r).box = relative; });
    DrawObjAtOrigin(r);
}

namespace {

// What invalAll does, with its walk over the tree shared with the one below: opening a
// notebook invalidates it more than once, and each walk costs the whole notebook.
void InvalNotebookTree(Notebook* notebook, bool keepGraphPictures) {
    if (notebook == nullptr || notebook->root == nullptr) {
        return;
    }
    notebook->invalViews();
    ForgetRowLayouts();
    // Fonts or sizes may have changed: every box and every cached name size is stale.
    ForEachObj(notebook->root, [keepGraphPictures](MathObj obj) {
        if (HasRowPicture(obj) && !(keepGraphPictures && IsGraphObj(obj))) {
            PixHashForget(obj);
        }
        Blk(obj).flags &= static_cast<uint8_t>(~(OBJ_LAID_OUT | OBJ_DRAWN));
        if (ObjType(obj) == OBJ_DECLARATION) {
            DeclFields(obj).sizesValid = 0;
        }
    });
}

} // namespace

void InvalAllRowLayouts(Notebook* notebook) {
    InvalNotebookTree(notebook, /*keepGraphPictures=*/true);
}

void InvalWholeNotebook(Notebook* notebook) {
    InvalNotebookTree(notebook, /*keepGraphPictures=*/false);
}

} // namespace qv

#include "display/invalidate.h"

#include "math/declarations.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"

namespace qv {

void ClearLaidOutUp(MathObj obj) {
    for (MathObj o = obj; o != nullptr; o = ParentOf(o)) {
        Blk(o).flags &= static_cast<uint8_t>(~(OBJ_LAID_OUT | OBJ_DRAWN));
    }
}

void InvalObj(MathObj obj) {
    if (obj == nullptr) {
        return;
    }
    // No view area is kept yet: the chain only loses its layout, which makes the next
    // drawing of any view lay it out and draw it afresh.
    ClearLaidOutUp(obj);
}

void RedrawObj(MathObj obj) {
    // Without a front view there is nothing to draw into at once; the next drawing of a
    // view shows the change.
    InvalObj(obj);
}

void Notebook::invalViews() {
    // No notebook view keeps an invalid area yet: a view draws everything it shows.
}

void InvalNotebook(Notebook* notebook) {
    if (notebook == nullptr || notebook->root == nullptr) {
        return;
    }
    // Fonts or sizes may have changed: every box and every cached name size is stale.
    ForEachObj(notebook->root, [](MathObj obj) {
        Blk(obj).flags &= static_cast<uint8_t>(~(OBJ_LAID_OUT | OBJ_DRAWN));
        if (ObjType(obj) == OBJ_DECLARATION) {
            DeclFields(obj).sizesValid = 0;
        }
    });
}

} // namespace qv

/*
 * Builds one shared list of visible declarations and serves it to the list boxes of a dialog.
 * PrepVarListBox must come first: it fills the file-wide state that the other functions read.
 * VarListBox then registers each box and hands drawNameItem to it as the row drawer, and
 * VarListItem turns a chosen position back into a variable. Positions count the extra row, while
 * indexes into the declarations do not, so each crossing between them shifts by one when that row
 * exists.
 */
#include "dialogs/var_list_box.h"

#include <array>
#include <vector>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "x11/font_table.h"
#include "x11/list_box.h"

namespace qv {
namespace {

constexpr size_t MAX_LIST_BOXES = 7;
// Height of a list row.
constexpr int32_t NAME_ROW_HEIGHT = 20;

// Ties a box to its own extra-row text; an itemRid of 0 marks a free slot.
struct BoxRegistration {
    int32_t itemRid = 0;
    std::string extraText;
};

struct PreparedList {
    bool prepared = false;
    bool extraRow = false;
    // Declarations, not owned: the dialog that shows them runs while the notebook stays.
    std::vector<MathObj> decls;
    std::array<BoxRegistration, MAX_LIST_BOXES> boxes{};
};
PreparedList prepared;

// Built-in symbols and unnamed declarations are refused first; variables then always pass,
// constants and matrices only on request.
bool Wanted(MathObj decl, bool constants, bool matrices) {
    if (DeclSymbolCode(decl) != 0 || !DeclHasName(decl)) {
        return false;
    }
    const int32_t kind = DeclKind(decl);
    return kind == CLASS_VARIABLE || (constants && kind == CLASS_CONSTANT) ||
           (matrices && kind == CLASS_MATRIX);
}

// Recurses to the parent before reading its own rows, which puts the outermost theory's names
// first.
void AddTheory(MathObj theory, bool constants, bool matrices) {
    if (MathObj outer = ParentTheory(theory)) {
        AddTheory(outer, constants, matrices);
    }
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row == nullptr || ObjType(row) != OBJ_DECLARATION ||
            !Wanted(row, constants, matrices)) {
            continue;
        }
        // A name declared again further in is listed once, where the visible one stands.
        if (FindDecl(_curTheory, DeclName(row)) == row) {
            prepared.decls.push_back(row);
        }
    }
}

const BoxRegistration* RegistrationOf(int32_t itemRid) {
    for (const BoxRegistration& box : prepared.boxes) {
        if (box.itemRid == itemRid) {
            return &box;
        }
    }
    return nullptr;
}

} // namespace

// The old list is dropped before the check, so a throw leaves an empty, unprepared list and not
// stale rows. Box registrations go too, so boxes must be requested again afterwards.
void PrepVarListBox(bool elements, bool constants, bool matrices, bool extraRow) {
    // The elements of subscripted variables are not offered: a row chosen stands for a
    // variable the graph declares or binds, and elements are reached through their variable.
    (void)elements;
    DisposeVarList();
    if (_curTheory == nullptr || KnowledgeCount(_curTheory) < 0) {
        xThrowError(NoNamesInNotebookError);
    }
    AddTheory(_curTheory, constants, matrices);
    prepared.prepared = true;
    prepared.extraRow = extraRow;
}

int32_t VarListCount() {
    return static_cast<int32_t>(prepared.decls.size());
}

// A variable is matched by the identity of its declaration, a name object by its text. With an
// extra row, the declaration at index 2 is at position 3.
int32_t VarListPositionOf(MathObj var) {
    const int32_t extra = prepared.extraRow ? 1 : 0;
    if (var != nullptr && ObjType(var) == OBJ_VAR) {
        MathObj decl = getvardef(var);
        for (size_t i = 0; i < prepared.decls.size(); ++i) {
            if (prepared.decls[i] == decl) {
                return static_cast<int32_t>(i) + extra;
            }
        }
    } else if (var != nullptr && ObjType(var) == OBJ_NAME) {
        for (size_t i = 0; i < prepared.decls.size(); ++i) {
            if (DeclName(prepared.decls[i]) == ObjText(var)) {
                return static_cast<int32_t>(i) + extra;
            }
        }
    }
    return prepared.extraRow ? 0 : -1;
}

// Registers the box before creating it, because drawNameItem looks up the extra text by the box's
// itemRid.
oListBox* VarListBox(int32_t itemRid, MathObj var, const std::string& extraText) {
    QV_CHECK(prepared.prepared, "must call PrepVarListBox");
    BoxRegistration* slot = nullptr;
    for (BoxRegistration& box : prepared.boxes) {
        // The first free slot is only a candidate: the search goes on, since a later slot may
        // already belong to this item and must be reused.
        if (box.itemRid == itemRid || (slot == nullptr && box.itemRid == 0)) {
            slot = &box;
            if (box.itemRid == itemRid) {
                break;
            }
        }
    }
    QV_CHECK(slot != nullptr, "expand MAXLISTBOXES");
    if (slot != nullptr) {
        slot->itemRid = itemRid;
        slot->extraText = extraText;
    }
    const int32_t rows = VarListCount() + (prepared.extraRow ? 1 : 0);
    return xGetListBox(itemRid, rows, VarListPositionOf(var), NAME_ROW_HEIGHT, &drawNameItem);
}

void drawNameItem(oListBox* list, int32_t row) {
    if (list == nullptr || row < 0) {
        return;
    }
    const int32_t rowHeight = list->bounds.bottom - list->bounds.top;
    const int32_t width = list->bounds.right - list->bounds.left;
    const int32_t font = xStdFontIndex('d');
    std::string text;
    if (prepared.extraRow && row == 0) {
        const BoxRegistration* box = RegistrationOf(list->itemRid);
        text = box != nullptr ? box->extraText : std::string();
        // A row 20 high puts the text at x 5 and y 15; unlike the names, the extra text is not
        // centred.
        list->drawString(text, font, rowHeight / 4, rowHeight * 3 / 4);
        return;
    }
    const int32_t index = row - (prepared.extraRow ? 1 : 0);
    if (index >= VarListCount()) {
        return;
    }
    text = DeclName(prepared.decls[static_cast<size_t>(index)]);
    // A name wider than the row gives a negative x, so it starts at 0 and keeps its beginning
    // visible.
    const int32_t x = (width - list->stringWidth(text, font)) / 2;
    list->drawString(text, font, x > 0 ? x : 0, rowHeight * 3 / 4);
}

MathObj VarListItem(int32_t position) {
    // With an extra row, position 0 becomes index -1 and is answered with null, like a position
    // past the end.
    const int32_t index = position - (prepared.extraRow ? 1 : 0);
    if (index < 0 || index >= VarListCount()) {
        return nullptr;
    }
    return NewVarObj(prepared.decls[static_cast<size_t>(index)]);
}

void DisposeVarList() {
    prepared.decls.clear();
    prepared.boxes = {};
    prepared.prepared = false;
    prepared.extraRow = false;
}

} // namespace qv

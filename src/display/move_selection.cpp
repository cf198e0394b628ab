/*
 * Carries out the keyboard commands that move the selection through a math object tree.
 * MoveSelectionCmd picks the step for a command word: Tab searches for placeholders forward and
 * outward within the row, the next-slot command visits siblings and may add a slot, and Escape
 * climbs to an enclosing object. Where a slot is added, UndoNoteReplace comes before the insertion
 * and FinishReplace after it, and only then is the new child selected.
 */
#include "display/move_selection.h"

#include "base/command_codes.h"
#include "base/error_stack.h"
#include "display/arrow_keys.h"
#include "display/comment_commands.h"
#include "display/needs_parens.h"
#include "display/operator_insert.h"
#include "display/replace.h"
#include "math/declarations.h"
#include "math/function_forms.h"
#include "math/numbers.h"
#include "math/rule_rows.h"
#include "math/store.h"
#include "math/types.h"
#include "notebook/edit_modes.h"
#include "notebook/outline.h"
#include "x11/key_codes.h"
#include "x11/process_services.h"

namespace qv {
namespace {

// Slots past the last child grow a new placeholder in these objects.
bool GrowsSlot(MathObj parent) {
    // Integrals, evaluation bars and summations grow up to three children and index products up to
    // four. Sums and products have no limit here, so stepping past their last operand always adds
    // one.
    const char type = ObjType(parent);
    const int32_t count = SubObjCount(parent);
    switch (type) {
    case OBJ_INTEGRAL:
    case OBJ_EVAL_BAR:
    case OBJ_SUMMATION:
        return count < 3;
    case OBJ_INDEX_PRODUCT:
        return count < 4;
    case OBJ_SUM:
    case OBJ_PRODUCT:
        return true;
    default:
        return false;
    }
}

constexpr int32_t NEW_COMMENT_KIND = 99;

bool IsHidden(MathObj obj) {
    return (Blk(obj).flags & OBJ_HIDDEN) != 0;
}

// Tab: the next placeholder after obj in its row.
void SelectNextPlaceholder(MathObj obj);

void NextSlot(MathObj obj) {
    MathObj current = obj;
    // Every step moves to a sibling; hidden siblings are passed over, at most once round.
    for (int32_t guard = 0; guard <= MAX_NARY_CHILDREN; ++guard) {
        MathObj parent = ParentOf(current);
        if (parent == nullptr) {
            xThrowError(oBadEncodingError);
        }
        const int32_t count = SubObjCount(parent);
        // Past the last child, the step either grows the parent or wraps to its first child. In an
        // integral with two children, leaving the second adds a third; leaving the third goes back
        // to the first.
        int32_t i = IndexInParent(current) + 1;
        if (i >= count) {
            if (GrowsSlot(parent)) {
                UndoNoteReplace(parent);
                InsertSubObj(parent, count, NewPlaceholderObj());
                FinishReplace(parent);
                i = count;
            } else {
                i = FirstSubObjIndex(parent);
            }
        }
        // The count is read again because the parent may just have grown. If there is still no
        // child at this index, the selection stays on the starting object.
        MathObj target = i < SubObjCount(parent) ? GetSubObj(parent, i) : nullptr;
        if (target == nullptr) {
            ReselectObj(obj, SEL_WHOLE);
            return;
        }
        // A hidden sibling becomes the new starting point and the walk goes on. Coming back to the
        // original object ends it even if that object is hidden.
        if (IsHidden(target) && target != obj) {
            current = target;
            continue;
        }
        ReselectObj(target, SEL_WHOLE);
        return;
    }
    ReselectObj(obj, SEL_WHOLE);
}

// ":" typed just after a closed function form (Integral(f)|) goes on to the form's next
// slot, which it grows: the limits of an integral or a bar follow its first slots so.
bool GrowFormAfter(MathObj obj, SelPos position) {
    // All three conditions must hold: the caret stands after the object, its type has a function
    // form, and it has room for another slot. Otherwise nothing is changed and StepToNextSlot
    // moves to a sibling instead.
    if (position != SEL_AFTER || !FunctionFormChildren(ObjType(obj)) || !GrowsSlot(obj)) {
        return false;
    }
    const int32_t count = SubObjCount(obj);
    UndoNoteReplace(obj);
    InsertSubObj(obj, count, NewPlaceholderObj());
    FinishReplace(obj);
    // The count was taken before the insertion, so it is now the index of the new child.
    ReselectObj(GetSubObj(obj, count), SEL_WHOLE);
    return true;
}

// ":" goes on to the next slot: a new one of the closed function form just before the caret,
// or the next slot of the object's parent.
bool StepToNextSlot(MathObj obj, SelPos position) {
    if (obj == nullptr) {
        return false;
    }
    if (!GrowFormAfter(obj, position)) {
        NextSlot(obj);
    }
    return true;
}

// Searches in reading order: first the siblings after obj with all they contain, then what follows
// each ancestor. From a in (a + b) / ?, the sum has nothing after a, so the search climbs to the
// quotient and finds its denominator.
void SelectNextPlaceholder(MathObj obj) {
    MathObj k = ParentOf(obj);
    int32_t from = IndexInParent(obj) + 1;
    while (k != nullptr) {
        MathObj found = FirstPlaceholderFrom(k, from);
        if (found != nullptr) {
            if (_undoEachStep) {
                (void)ExposeRow(found);
            }
            ReselectObj(found, SEL_WHOLE);
            return;
        }
        // The rest of the row holds no placeholder, so the search starts again at its beginning
        // and never leaves the row. With none anywhere in the row, the next slot is taken so that
        // Tab still moves.
        if (IsRowObj(k)) {
            found = FirstPlaceholderFrom(k, FirstSubObjIndex(k));
            if (found != nullptr) {
                ReselectObj(found, SEL_WHOLE);
            } else {
                NextSlot(obj);
            }
            return;
        }
        // Continues just after the subtree already searched, so nothing is visited twice on the
        // way up.
        from = IndexInParent(k) + 1;
        k = ParentOf(k);
    }
}

// Climbs until the parent is a row, a box template or an object that shows parentheses around the
// child. The levels in between have no visible boundary of their own and are passed over.
void SelectEnclosing(MathObj obj) {
    MathObj current = obj;
    MathObj parent = ParentOf(current);
    for (;;) {
        if (parent == nullptr) {
            xThrowError(oBadEncodingError);
        }
        if (IsRowObj(parent) || IsBoxTemplate(parent) || NeedsParens(parent, current)) {
            break;
        }
        current = parent;
        parent = ParentOf(current);
    }
    if (IsRowObj(parent)) {
        // The notebook root is never selected as a whole; the child reached just below it is taken
        // instead.
        ReselectObj(ObjType(parent) == OBJ_NOTEBOOK_ROOT ? current : parent, SEL_WHOLE);
        return;
    }
    // With Shift held the enclosing object is selected whole, otherwise the caret goes after it.
    ReselectObj(parent, _shiftKeyDown != 0 ? SEL_WHOLE_2 : SEL_AFTER);
}

} // namespace

// Depth-first search below obj, starting at child `from`, which is raised to the first valid index
// if lower. The object itself is not tested, so passing a placeholder does not find it.
MathObj FirstPlaceholderFrom(MathObj obj, int32_t from) {
    if (obj == nullptr || IsLeafType(obj)) {
        return nullptr;
    }
    const int32_t first = FirstSubObjIndex(obj);
    for (int32_t i = from < first ? first : from; i < SubObjCount(obj); ++i) {
        MathObj child = GetSubObj(obj, i);
        if (child == nullptr) {
            continue;
        }
        if (IsPlaceholderObj(child)) {
            return child;
        }
        // Theory objects are not entered, so placeholders inside them are never reported.
        if (IsTheoryObj(child)) {
            continue;
        }
        MathObj found = FirstPlaceholderFrom(child, FirstSubObjIndex(child));
        if (found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

// Returns true when the command was dealt with, even if nothing moved, and false when it is left
// to the caller. The cases in the switch handle a null obj themselves; the commands after it need
// an object.
bool MoveSelectionCmd(int32_t word, MathObj obj, SelPos position) {
    switch (word) {
    case CMD_TAB:
    case CMD_SELECT_NEXT:
        if (obj != nullptr) {
            SelectNextPlaceholder(obj);
        }
        return true;
    case CMD_NEWLINE:
        // In a quiet edit the newline only restores the selection and adds no statement.
        if (_quietEdit) {
            if (obj != nullptr) {
                ReselectObj(obj, position);
            }
        } else {
            (void)InsertNewStatement(obj != nullptr ? RowOf(obj) : nullptr, true);
        }
        return true;
    case CMD_NEXT_SLOT:
        return StepToNextSlot(obj, position);
    case CMD_BACKQUOTE:
    case CMD_ESCAPE:
        if (obj == nullptr) {
            return false;
        }
        SelectEnclosing(obj);
        return true;
    case CMD_NEW_STATEMENT:
        (void)InsertNewStatement(obj != nullptr ? RowOf(obj) : nullptr, true);
        return true;
    case CMD_NEW_COMMENT:
        if (obj != nullptr) {
            ReselectObj(obj, position);
        }
        (void)InsertComment(obj, true, NEW_COMMENT_KIND);
        return true;
    case CMD_ROWS_FROM_EQUATIONS:
        MakeTransformRules();
        return true;
    case CMD_NEW_LABELLED_ROW:
    case CMD_NEW_DECLARATION:
        // The two commands below take no arguments, so the selection is put in place before they
        // run.
        if (obj != nullptr) {
            ReselectObj(obj, position);
        }
        if (word == CMD_NEW_LABELLED_ROW) {
            NewRowCommand();
        } else {
            NewDeclCommand();
        }
        return true;
    default:
        break;
    }
    if (obj == nullptr) {
        return false;
    }
    const SelRec entry{obj, position};
    if (word == CMD_SELECT_IN || word == CMD_SELECT_FIRST) {
        entry.selectIn(word == CMD_SELECT_FIRST);
        return true;
    }
    if (word == CMD_SELECT_OUT) {
        entry.selectOut();
        return true;
    }
    // The range test relies on the four arrow codes being consecutive, with left the lowest and
    // down the highest.
    if (word >= CMD_ARROW_LEFT && word <= CMD_ARROW_DOWN) {
        ArrowKeyCmd(word, obj, position);
        return true;
    }
    return false;
}

} // namespace qv

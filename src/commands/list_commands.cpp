#include "commands/list_commands.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "math/apply.h"
#include "math/conclusions.h"
#include "math/declarations.h"
#include "math/error_obj.h"
#include "math/failed_step_scope.h"
#include "math/knowledge.h"
#include "math/list_item.h"
#include "math/list_ops.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/rederive.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "x11/alert.h"
#include "x11/key_codes.h"

namespace qv {

namespace {

constexpr int32_t END_OF_SOURCES = -1;

// What a selection entry stands for: a statement row its expression, anything else itself.
MathObj OperandOf(MathObj obj) {
    return IsStatementObj(obj) ? StatementExpr(obj) : obj;
}

// The name of a function where it is applied (g in g(1.5)). No list, and no result of a list
// command can take its place: the notebook reads anything but a function there as a product
// the next time the row is built (Undo, Redo, reading the file), so the conclusion would not
// stay what the command made.
bool IsAppliedFunction(MathObj obj) {
    MathObj parent = obj != nullptr ? ParentOf(obj) : nullptr;
    return parent != nullptr && ObjType(parent) == OBJ_APPLY && Child(parent, 0) == obj;
}

// Lists are selected as equations v = list; conditions are relations; a variable names the
// row that receives the result.
bool IsListCommandOperand(MathObj obj) {
    return obj != nullptr && (IsRelationType(obj) || IsVarObj(obj)) && !IsAppliedFunction(obj);
}

// A result that goes to the right of a variable stands there as the list itself, not as the
// equation of the one list it came from.
MathObj ListSideOf(MathObj result) {
    OwnedObj owned(result);
    if (ObjType(result) == OBJ_EQUAL && SubObjCount(result) == 2 &&
        ObjType(GetSubObj(result, 1)) == OBJ_MATRIX) {
        return DetachSubObj(result, 1);
    }
    return owned.release();
}

// The receiving row after preparation: the statement holding the target, whose expression
// must have a right side when the result goes next to a variable.
bool CanReceive(MathObj row, bool besideVariable) {
    MathObj expr = IsStatementObj(row) ? StatementExpr(row) : nullptr;
    if (expr == nullptr) {
        return false;
    }
    return !besideVariable || (IsRelationType(expr) && SubObjCount(expr) == 2);
}

// The result takes the place of the conclusion's expression, or of its right side.
void PutResult(MathObj row, bool besideVariable, MathObj result) {
    if (besideVariable) {
        MathObj expr = StatementExpr(row);
        SetSubObj(expr, 1, ListSideOf(result));
        InvalObj(GetSubObj(expr, 1));
    } else {
        SetSubObj(row, 0, result);
        InvalObj(StatementExpr(row));
    }
}

// Combines the operands with the receiving row as cascade target and its theory current,
// so that the definitions a condition reads become contingencies of the row.
MathObj FoldFor(MathObj row, std::span<const MathObj> operands, int32_t kind) {
    const DerivationScope scope(row);
    return FoldLists(operands, kind);
}

std::vector<MathObj> Borrowed(const std::vector<OwnedObj>& owned) {
    std::vector<MathObj> out;
    out.reserve(owned.size());
    for (const OwnedObj& o : owned) {
        out.push_back(o.get());
    }
    return out;
}

} // namespace

void ManipSortList() {
    SelList list{};
    GetSelection(list);
    if (std::any_of(list.begin(), list.end(),
                    [](const SelRec& entry) { return IsAppliedFunction(entry.obj); })) {
        (void)xErrorAlert(ListNeedsMatrixError);
        return;
    }
    ApplyToSelections(SortList, STEP_SORT_LIST);
}

void ManipFlattenList() {
    ApplyToSelections(FlattenList, STEP_FLATTEN_LIST);
}

void ManipUnionList() {
    ListCommand(STEP_UNION_LIST);
}

void ManipIntersectList() {
    ListCommand(STEP_INTERSECT_LIST);
}

void ManipXGivenYList() {
    ListCommand(STEP_X_GIVEN_Y_LIST);
}

void ManipJoinList() {
    ListCommand(STEP_JOIN_LIST);
}

void ManipSelectInList() {
    ListCommand(STEP_SELECT_IN_LIST);
}

MathObj FoldLists(std::span<const MathObj> operands, int32_t kind) {
    OwnedObj acc;
    bool started = false;
    for (MathObj operand : operands) {
        // A variable only names where the result goes.
        if (operand == nullptr || (!started && IsVarObj(operand))) {
            continue;
        }
        started = true;
        OwnedObj copy(DupObj(operand));
        acc.reset(ListOp(acc.release(), copy.release(), kind));
        if (acc == nullptr || IsPlaceholderObj(acc.get())) {
            break;
        }
    }
    return acc != nullptr ? acc.release() : NewPlaceholderObj();
}

void ListCommand(int32_t kind) {
    _manipInPlace = _optionKeyDown != 0;
    if (CurrentNotebook() == nullptr || CurrentSelList() == nullptr) {
        return;
    }
    SelList list{};
    GetSelection(list);
    if (list[0].obj == nullptr) {
        return;
    }
    FinishApply();
    ShowSelection(false);
    FlushKnowledgeForSelection(list);
    if (list[0].obj == nullptr) {
        ShowSelection(true);
        return;
    }
    int32_t count = 0;
    int32_t target = -1;
    for (; count < MAX_SELECTIONS && list[static_cast<size_t>(count)].obj != nullptr; ++count) {
        MathObj operand = OperandOf(list[static_cast<size_t>(count)].obj);
        if (!IsListCommandOperand(operand)) {
            ShowSelection(true);
            (void)xErrorAlert(ListNeedsMatrixError);
            return;
        }
        if (target < 0 && IsVarObj(operand)) {
            target = count;
        }
    }
    if (kind == STEP_UNION_LIST && count == 1) {
        ApplyToSelections(UnionOne, STEP_UNION_LIST);
        return;
    }
    const bool besideVariable = target >= 0;
    if (!besideVariable) {
        target = count - 1;
    }
    // The operands and their rows as selected, before the target moves into its conclusion.
    std::vector<MathObj> sources;
    std::vector<OwnedObj> operands;
    for (int32_t k = 0; k < count; ++k) {
        MathObj obj = list[static_cast<size_t>(k)].obj;
        sources.push_back(GetSelProp(obj));
        operands.emplace_back(DupObj(OperandOf(obj)));
    }

    // Only the receiving row gets a conclusion: copies of the other rows would come out
    // unchanged, and unchanged conclusions are not kept.
    SelList receiving{};
    receiving[0] = list[static_cast<size_t>(target)];
    PrepareManip(receiving.data(), {}, /*wholeRows=*/!besideVariable);
    MathObj targetObj = receiving[0].obj;
    SelPos position = receiving[0].pos;
    MathObj row = GetSelProp(targetObj);
    if (targetObj == row) {
        targetObj = StatementExpr(row);
        position = SEL_WHOLE;
    }
    if (!CanReceive(row, besideVariable)) {
        // A variable changed in place that stands alone has no right side to receive the list.
        AbandonManip(receiving.data());
        SetSelection(list);
        ShowSelection(true);
        ThrowErrorObj(ListNeedsMatrixError, list[static_cast<size_t>(target)].obj);
    }
    UnselectAll();
    SetNotebookChanged();
    if (!besideVariable && ObjType(row) == OBJ_CONCLUSION) {
        // The row is made from the lists alone, not from the row it was copied from.
        FreeSteps(row);
        StatementPayload& fields = StatementFields(row);
        fields.flags =
            static_cast<uint8_t>((fields.flags & ~STATEMENT_OUT_OF_DATE) | STATEMENT_DERIVED);
        fields.error = 0;
    }
    MathObj expr = StatementExpr(row);
    if (besideVariable) {
        (void)RememberPath(row, targetObj, position);
    } else {
        (void)RememberPath(row, expr, SEL_WHOLE);
    }

    OwnedObj result;
    int32_t error = 0;
    {
        // What is not an error of the fold ends the command.
        const FailedStepScope failed;
        try {
            const ErrorFrame frame;
            // Saving the slot for undo can be interrupted: the command then ends as for an
            // interruption of the fold, with a placeholder in the slot. The row itself is
            // already recorded (inserted, or saved whole when changed in place).
            if (besideVariable) {
                UndoSave(expr, 1);
            } else {
                UndoSave(row, 0);
            }
            result.reset(FoldFor(row, Borrowed(operands), kind));
        } catch (const QvError& e) {
            error = e.code;
        }
    }
    // After an error the slot holds a placeholder rather than a partial result.
    if (result == nullptr) {
        result.reset(NewPlaceholderObj());
    }
    PutResult(row, besideVariable, result.release());
    // A variable operand adds nothing to the result, so a replay need not read its row.
    for (int32_t k = 0; k < count; ++k) {
        if (!IsVarObj(operands[static_cast<size_t>(k)].get())) {
            RememberContingency(row, sources[static_cast<size_t>(k)]);
        }
    }
    const std::array<int32_t, 1> end{END_OF_SOURCES};
    RememberWords(end);
    LogStep(kind, row);
    RedrawObj(row);
    RevealSelection();
    ShowSelection(true);
    xThrowIfError(error);
}

void ReplayListStep(MathObj conclusion, const StepNode& step) {
    const int32_t kind = step.kind & STEP_KIND_MASK;
    const LocatedSelection at = LocateRemembered(conclusion, step.words, 0);
    std::span<const int32_t> rest(step.words);
    rest = rest.subspan(std::min(at.next, rest.size()));
    if (kind == STEP_UNION_LIST && rest.empty()) {
        ReapplyStep(conclusion, step);
        return;
    }
    ReListOp(conclusion, at, rest, kind);
}

void ReListOp(MathObj conclusion, const LocatedSelection& at, std::span<const int32_t> words,
              int32_t kind) {
    // Without list rows (only variables were selected) the fold gives the placeholder, as
    // the command did; the right side the source row brings back must not stay.
    std::vector<OwnedObj> operands;
    for (const int32_t index : words) {
        if (index == END_OF_SOURCES) {
            break;
        }
        MathObj source = GetListItem(conclusion, index);
        if (!IsStatementObj(source) || StatementExpr(source) == nullptr) {
            ThrowErrorObj(ReManipSelectionError, source);
        }
        operands.emplace_back(DupObj(StatementExpr(source)));
    }
    OwnedObj result(FoldFor(conclusion, Borrowed(operands), kind));
    // The command put the result in place of the whole expression unless it went next to a
    // variable, whose remembered place lies inside the expression.
    const bool besideVariable = at.obj != StatementExpr(conclusion);
    if (!CanReceive(conclusion, besideVariable)) {
        ThrowErrorObj(ListNeedsMatrixError, StatementExpr(conclusion));
    }
    PutResult(conclusion, besideVariable, result.release());
}

} // namespace qv

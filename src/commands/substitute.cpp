#include "commands/substitute.h"

#include <algorithm>
#include <array>
#include <exception>
#include <span>
#include <vector>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "framework/undo_on_throw.h"
#include "math/apply.h"
#include "math/conclusions.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/failed_step_scope.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/list_item.h"
#include "math/manip_driver.h"
#include "math/match.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/undo.h"
#include "x11/alert.h"
#include "x11/key_codes.h"
#include "x11/process_services.h"

namespace qv {

namespace {

// An equation in use: the equation, its sides without enclosing parentheses, and the theory
// of its row.
struct SubstEquation {
    MathObj equation = nullptr;
    MathObj lhs = nullptr;
    MathObj rhs = nullptr;
    MathObj theory = nullptr;
};

// The substitution in use. It lasts from the collection of the selection to the end of the
// command, drop or replay, and over the drag feedback in between.
struct Substitution {
    std::array<SubstEquation, MAX_SUBST> equations{};
    int32_t count = 0;
    // The objects to substitute into, ended by an empty entry.
    std::array<SelRec, MAX_SUBST + 1> targets{};
    // False: a part matching the left side becomes the right side; true: the other way round.
    bool reverse = false;
};

Substitution subst;

// The step word after each equation's contingency index: the direction, and the mark of the
// last equation, at which a replay substitutes.
constexpr int32_t SUBST_WORD_REVERSE = 1;
constexpr int32_t SUBST_WORD_LAST = 2;

// The theory of a part taken out of its row for the substitution: it has no parent to find
// it from.
MathObj partTheory = nullptr;

size_t At(int32_t i) {
    return static_cast<size_t>(i);
}

MathObj Unparenthesized(MathObj obj) {
    while (obj != nullptr && ObjType(obj) == OBJ_PAREN && SubObjCount(obj) == 1) {
        obj = GetSubObj(obj, 0);
    }
    return obj;
}

MathObj MatchedSide(int32_t i) {
    const SubstEquation& entry = subst.equations[At(i)];
    return subst.reverse ? entry.rhs : entry.lhs;
}

MathObj OtherSide(int32_t i) {
    const SubstEquation& entry = subst.equations[At(i)];
    return subst.reverse ? entry.lhs : entry.rhs;
}

bool IsStatementEquation(MathObj obj) {
    if (obj == nullptr || ObjType(obj) != OBJ_EQUAL || SubObjCount(obj) != 2) {
        return false;
    }
    MathObj row = ParentOf(obj);
    return row != nullptr && IsStatementObj(row) && StatementExpr(row) == obj;
}

// An integral over a variable that an equation replaces, with a limit: its variable is
// bound inside, so the equation does not speak of it.
bool IsBoundIntegral(MathObj obj) {
    if (ObjType(obj) != OBJ_INTEGRAL || SubObjCount(obj) < 2) {
        return false;
    }
    bool plainLimit = false;
    for (int32_t i = 1; i < SubObjCount(obj); ++i) {
        MathObj limit = GetSubObj(obj, i);
        plainLimit = plainLimit || (limit != nullptr && ObjType(limit) != OBJ_EQUAL);
    }
    MathObj x = FindIntegrationVar(GetSubObj(obj, 0));
    if (!plainLimit || x == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < subst.count; ++i) {
        if (MatchedSide(i) != nullptr && SameObj(x, MatchedSide(i))) {
            return true;
        }
    }
    return false;
}

// The instantiated other side of equation i, after FindSubstEquation matched it.
MathObj Replacement(int32_t i) {
    MathObj made = InstantiatePattern(DupObj(OtherSide(i)));
    return made != nullptr ? made : NewPlaceholderObj();
}

// The rows whose changed sides the command selects at the end, each once.
void AddOnce(std::vector<MathObj>& list, MathObj obj) {
    if (obj != nullptr && std::find(list.begin(), list.end(), obj) == list.end()) {
        list.push_back(obj);
    }
}

MathObj EquationRow(int32_t i) {
    return ParentOf(subst.equations[At(i)].equation);
}

// The rows of the equations in use, in order.
std::vector<MathObj> EquationRows() {
    std::vector<MathObj> rows;
    for (int32_t i = 0; i < subst.count; ++i) {
        rows.push_back(EquationRow(i));
    }
    return rows;
}

// Replacements made since the command or replay started.
int32_t replacements = 0;

} // namespace

int32_t SubstEquationCount() {
    return subst.count;
}

void SetSubstReverse(bool reverse) {
    subst.reverse = reverse;
}

void ClearSubstArrays() {
    subst.equations.fill(SubstEquation{});
    subst.count = 0;
    subst.targets.fill(SelRec{});
}

bool AddSubstEquation(MathObj equation) {
    if (subst.count >= MAX_SUBST) {
        return false;
    }
    subst.equations[At(subst.count++)] = SubstEquation{
        .equation = equation,
        .lhs = Unparenthesized(GetSubObj(equation, 0)),
        .rhs = Unparenthesized(GetSubObj(equation, 1)),
        .theory = TheoryOf(equation),
    };
    return true;
}

bool CollectSubstSelection() {
    ClearSubstArrays();
    SelList list{};
    GetSelection(list);
    int32_t targets = 0;
    for (const SelRec& entry : list) {
        if (entry.obj == nullptr || subst.count >= MAX_SUBST || targets >= MAX_SUBST) {
            break;
        }
        if (IsStatementEquation(entry.obj)) {
            (void)AddSubstEquation(entry.obj);
            continue;
        }
        const bool emptyRange =
            entry.pos >= 0 && (entry.pos >> SEL_RANGE_SHIFT) == (entry.pos & SEL_RANGE_END_MASK);
        if (emptyRange || entry.pos == SEL_BEFORE || entry.pos == SEL_AFTER) {
            continue;
        }
        subst.targets[At(targets++)] = entry;
    }
    return targets == 0;
}

int32_t FindSubstEquation(MathObj obj) {
    MathObj theory = TheoryOf(obj);
    if (theory == nullptr) {
        theory = partTheory;
    }
    for (int32_t i = 0; i < subst.count; ++i) {
        MathObj side = MatchedSide(i);
        MathObj deeper = DeeperRelative(theory, subst.equations[At(i)].theory);
        if (side == nullptr || deeper == nullptr) {
            continue;
        }
        SetTheoryImmature(deeper);
        if (MatchPattern(obj, side)) {
            return i;
        }
    }
    return -1;
}

int32_t SubstituteIn(MathObj obj, bool perform) {
    // Without performing, the drag feedback would be collected; drag and drop has its own
    // walk, so there is nothing to do here.
    if (obj == nullptr || !perform) {
        return 0;
    }
    CheckStackDepth(obj);
    xCheckAbort();
    const int32_t i = FindSubstEquation(obj);
    if (i >= 0) {
        MathObj parent = ParentOf(obj);
        if (parent == nullptr) {
            return 0;
        }
        const int32_t index = IndexInParent(obj);
        SetSubObj(parent, index, Replacement(i));
        ++replacements;
        return 1;
    }
    if (IsBoundIntegral(obj)) {
        return 0;
    }
    int32_t made = 0;
    for (int32_t k = FirstSubObjIndex(obj); k < SubObjCount(obj); ++k) {
        made += SubstituteIn(GetSubObj(obj, k), perform);
    }
    return made;
}

MathObj SubstInPart(MathObj obj, SelPos position) {
    MathObj theory = TheoryOf(obj);
    SetTheoryImmature(theory);
    partTheory = theory;
    const auto done = [] {
        partTheory = nullptr;
        ClearCurrentTheory();
    };
    try {
        OwnedObj part(ExtractSelPart(obj, position, /*forManipulation=*/false));
        if (!part) {
            ThrowErrorObj(EmptyManipSelError, obj);
        }
        const int32_t i = FindSubstEquation(part.get());
        if (i >= 0) {
            part.reset(Replacement(i));
            ++replacements;
        } else {
            (void)SubstituteIn(part.get(), /*perform=*/true);
        }
        MathObj parent = ParentOf(obj);
        const int32_t index = IndexInParent(obj);
        MathObj placed = ReplaceSelPart(DetachFromParent(obj), position, part.release());
        SetSubObj(parent, index, placed);
        InvalObj(placed);
        done();
        return placed;
    } catch (...) {
        done();
        throw;
    }
}

MathObj TopOfSide(MathObj obj) {
    MathObj top = obj;
    for (MathObj parent = ParentOf(top);
         parent != nullptr && !IsRowObj(parent) && !IsTheoryObj(parent) && !IsRelationType(parent);
         parent = ParentOf(top)) {
        top = parent;
    }
    return top;
}

void SimplifyAfterSubst(MathObj row, MathObj obj) {
    if (!_autoReSimplify || obj == nullptr || IsRowObj(obj) || ObjType(obj) == OBJ_INTEGRAL) {
        return;
    }
    MathObj top = TopOfSide(obj);
    MathObj parent = ParentOf(top);
    if (parent == nullptr) {
        return;
    }
    SetTheoryImmature(TheoryOf(row));
    try {
        const ErrorFrame frame;
        const int32_t index = IndexInParent(top);
        SetSubObj(parent, index, SimplifyRepeated(DupObj(top)));
        InvalObj(GetSubObj(parent, index));
    } catch (const QvError& e) {
        // The substitution stands; only its tidying failed.
        xClearFatalErrorFlag();
        (void)xErrorAlert(e.code);
    }
    ClearCurrentTheory();
}

void ManipSubstitute() {
    _manipInPlace = _optionKeyDown != 0;
    if (CurrentNotebook() == nullptr || CurrentSelList() == nullptr) {
        return;
    }
    FinishApply();
    ShowSelection(false);
    FlushKnowledge();
    if (CollectSubstSelection() || subst.count == 0) {
        ShowSelection(true);
        xThrowError(BadSubstError);
    }
    const std::vector<MathObj> equationRows = EquationRows();
    SelList original{};
    GetSelection(original);
    UnselectAll();
    // The targets' entries move into their conclusions; the substitution keeps the equations.
    SelList list{};
    std::copy(subst.targets.begin(), subst.targets.end(), list.begin());
    // The undo record is reset as the rows are scanned, before the conclusions go in, so that
    // Undo also takes the new conclusions out.
    PrepareManipOrAbandon(list.data(), equationRows, /*wholeRows=*/false, original);
    SetNotebookChanged();
    subst.reverse = false;
    replacements = 0;
    std::vector<MathObj> changed;
    std::exception_ptr pending;
    for (int32_t k = 0; k < MAX_SUBST && list[At(k)].obj != nullptr; ++k) {
        SelRec& target = list[At(k)];
        if (IsRowObj(target.obj)) {
            // A row stands for its expression; a row without one has nothing to work on.
            MathObj expr = StatementExpr(target.obj);
            if (expr == nullptr) {
                continue;
            }
            target.set(expr, SEL_WHOLE);
        }
        MathObj row = GetSelProp(target.obj);
        (void)RememberPath(row, target.obj, target.pos);
        const MathObj previousTarget = SetCascadeTarget(row);
        const int32_t before = replacements;
        try {
            const ErrorFrame frame;
            // Saving the target for undo can be interrupted too: the command then stops here
            // like any interruption, before the target changes.
            UndoSave(ParentOf(target.obj), IndexInParent(target.obj));
            MathObj placed = SubstInPart(target.obj, target.pos);
            target.set(placed, SEL_WHOLE);
            if (replacements > before) {
                AddOnce(changed, TopOfSide(placed));
            }
        } catch (const QvError&) {
            xClearFatalErrorFlag();
            pending = std::current_exception();
        }
        for (int32_t i = 0; i < subst.count; ++i) {
            RememberContingency(row, EquationRow(i));
            const int32_t word[] = {i == subst.count - 1 ? SUBST_WORD_LAST : 0};
            RememberWords(word);
        }
        LogStep(STEP_SUBSTITUTE, row);
        SetCascadeTarget(previousTarget);
        if (pending) {
            break;
        }
    }
    std::vector<MathObj> rows;
    for (MathObj side : changed) {
        MathObj row = RowOf(side);
        SimplifyAfterSubst(row, side);
        AddOnce(rows, row);
    }
    FinishManip(list.data());
    ClearMatchBindings();
    UnselectAll();
    MathObj last = nullptr;
    for (MathObj row : rows) {
        if (IsLiveObj(row)) {
            SelectObj(row, SEL_WHOLE);
            last = row;
        }
    }
    if (last != nullptr) {
        RedrawObj(last);
    }
    RevealSelection();
    ShowSelection(true);
    if (pending) {
        std::rethrow_exception(pending);
    }
}

void ReSubstitute(MathObj conclusion, const StepNode& step) {
    SetCascadeTarget(conclusion);
    const auto done = [] {
        ClearCurrentTheory();
        SetCascadeTarget(nullptr);
        ClearMatchBindings();
    };
    try {
        SetTheoryImmature(TheoryOf(conclusion));
        const LocatedSelection at = LocateRemembered(conclusion, step.words, 0);
        ClearSubstArrays();
        replacements = 0;
        for (size_t w = at.next; w + 1 < step.words.size(); w += 2) {
            MathObj source = GetListItem(conclusion, step.words[w]);
            MathObj expr = source != nullptr ? StatementExpr(source) : nullptr;
            if (expr == nullptr || ObjType(expr) != OBJ_EQUAL || SubObjCount(expr) != 2) {
                ThrowErrorObj(ReSubstNonEquationError, source != nullptr ? source : conclusion);
            }
            (void)AddSubstEquation(expr);
            const int32_t flags = step.words[w + 1];
            subst.reverse = (flags & SUBST_WORD_REVERSE) != 0;
            if ((flags & SUBST_WORD_LAST) != 0) {
                MathObj placed = SubstInPart(at.obj, at.position);
                if (replacements > 0) {
                    SimplifyAfterSubst(conclusion, placed);
                }
                break;
            }
        }
    } catch (...) {
        done();
        throw;
    }
    done();
}

} // namespace qv

namespace qv {

namespace {

// Moves the drop target into a new conclusion of its row (with the given rows as further
// sources); answers the target's copy there.
MathObj PrepareDropTarget(MathObj target, std::span<const MathObj> extra) {
    MathObj placed = PrepareDropConclusion(target, extra, /*wholeRows=*/false);
    UndoSave(ParentOf(placed), IndexInParent(placed));
    return placed;
}

// The end of a drop: the changed side tidied, the row selected and redrawn.
void FinishDrop(MathObj row, MathObj changed) {
    LogStep(STEP_SUBSTITUTE | STEP_BY_DROP, row);
    if (changed != nullptr) {
        SimplifyAfterSubst(row, changed);
    }
    ClearMatchBindings();
    ClearCurrentTheory();
    UnselectAll();
    SelectObj(row, SEL_WHOLE);
    RedrawObj(row);
    ShowSelection(true);
}

} // namespace

bool IsSubstEquation(MathObj expr) {
    const auto inUse = std::span(subst.equations).first(At(subst.count));
    return expr != nullptr &&
           std::any_of(inUse.begin(), inUse.end(),
                       [expr](const SubstEquation& entry) { return entry.equation == expr; });
}

bool IsSubstBoundIntegral(MathObj obj) {
    return IsBoundIntegral(obj);
}

bool ContainsSubstMatch(MathObj obj) {
    if (obj == nullptr) {
        return false;
    }
    CheckStackDepth(obj);
    if (FindSubstEquation(obj) >= 0) {
        return true;
    }
    if (IsBoundIntegral(obj)) {
        return false;
    }
    for (int32_t k = FirstSubObjIndex(obj); k < SubObjCount(obj); ++k) {
        if (ContainsSubstMatch(GetSubObj(obj, k))) {
            return true;
        }
    }
    return false;
}

void DropSubstOnTarget(MathObj target, int32_t equation) {
    const bool reverse = subst.reverse;
    MathObj equationRow = EquationRow(equation);
    const std::array<MathObj, 1> extra{equationRow};
    MathObj placed = PrepareDropTarget(target, extra);
    MathObj row = GetSelProp(placed);
    MathObj made = nullptr;
    {
        const CascadeTargetScope cascade(row);
        const UndoOnThrow putBack([] {
            ForgetRemembered();
            ClearCurrentTheory();
            ShowSelection(true);
        });
        (void)RememberPath(row, placed, SEL_WHOLE);
        {
            const ErrorFrame frame;
            // The copy is matched again: the bindings name its parts, not the source's.
            subst.reverse = reverse;
            const int32_t i = FindSubstEquation(placed);
            MathObj parent = ParentOf(placed);
            const int32_t index = IndexInParent(placed);
            made = i >= 0 ? Replacement(i) : DupObj(placed);
            SetSubObj(parent, index, made);
            InvalObj(made);
        }
        RememberContingency(row, equationRow);
        RememberWords(std::array<int32_t, 1>{(reverse ? SUBST_WORD_REVERSE : 0) | SUBST_WORD_LAST});
    }
    FinishDrop(row, made);
}

void DropSubstOnPart(MathObj part) {
    const std::vector<MathObj> equationRows = EquationRows();
    const int32_t count = subst.count;
    MathObj placed = PrepareDropTarget(part, equationRows);
    MathObj row = GetSelProp(placed);
    MathObj side = nullptr;
    {
        const CascadeTargetScope cascade(row);
        const FailedStepScope failed;
        (void)RememberPath(row, placed, SEL_WHOLE);
        {
            const ErrorFrame frame;
            subst.reverse = false;
            side = SubstInPart(placed, SEL_WHOLE);
        }
        for (int32_t i = 0; i < count; ++i) {
            RememberContingency(row, equationRows[At(i)]);
            RememberWords(std::array<int32_t, 1>{i == count - 1 ? SUBST_WORD_LAST : 0});
        }
    }
    SetTheoryImmature(TheoryOf(row));
    FinishDrop(row, IsRowObj(side) ? nullptr : side);
}

} // namespace qv

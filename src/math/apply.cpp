#include "math/apply.h"

#include <span>
#include <utility>
#include <vector>

#include "base/assert_log.h"
#include "base/bell.h"
#include "base/command_codes.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/modifier_keys.h"
#include "framework/undo_on_throw.h"
#include "gen/rids.h"
#include "math/command_dispatcher.h"
#include "math/conclusions.h"
#include "math/current_notebook.h"
#include "math/declarations.h"
#include "math/document_selection.h"
#include "math/document_state.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/menu_items.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/rederive.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/unwrap.h"
#include "math/value_class.h"
#include "math/view_services.h"

namespace qv {

bool _applying = false;
MathObj _applyRow = nullptr;
bool _applyReplaying = false;
bool _applyResumePending = false;
char _lastTypedOperator = 0;

namespace {

// The words of the apply in progress: its first record, then the commands typed so far.
// Kept apart from the remember buffer, which the commands typed meanwhile may use and clear.
std::vector<int32_t> applyWords;

// How many of applyWords are the start record; the command words follow.
size_t startWords = 0;

// Command codes are 16-bit words.
constexpr int32_t LAST_COMMAND_CODE = 0xFFFF;

// Whether the command being dispatched was recorded.
bool commandRecorded = false;

// A first word with this bit clear is the start of a selection record (an old step form).
constexpr int32_t APPLY_MARK_BIT = 0x8000;

// Command groups (high byte) that end an apply, and the group of the manipulations, which
// suspend it themselves.
constexpr CommandCode EDIT_GROUP = 0x6100;
constexpr CommandCode ROW_GROUP = 0x6600;
constexpr CommandCode MANIPULATION_GROUP = 0x7000;
constexpr CommandCode GRAPH_GROUP = 0x7400;
constexpr CommandCode NOTEBOOK_GROUP = 0x7500;

bool IsInequalityType(char type) {
    return type == OBJ_LESS || type == OBJ_GREATER || type == OBJ_LESS_EQUAL ||
           type == OBJ_GREATER_EQUAL;
}

bool IsApplicableRelation(char type) {
    return type == OBJ_EQUAL || IsInequalityType(type);
}

// What the command accepts: a sum, product, quotient or negation anywhere, or a relation that
// is a statement's whole expression.
void CheckApplicable(MathObj obj) {
    const char type = ObjType(obj);
    if (type == OBJ_SUM || type == OBJ_PRODUCT || type == OBJ_QUOTIENT || type == OBJ_NEG) {
        return;
    }
    if (IsApplicableRelation(type) && IsStatementObj(ParentOf(obj))) {
        return;
    }
    ThrowErrorObj(BadApplyError, obj);
}

MathObj NewParenObj(MathObj child) {
    return NewUnaryObj(OBJ_PAREN, child);
}

// A placeholder in parentheses, so that whatever is typed into it stays one operand.
OwnedObj ParenPlaceholder() {
    return OwnNew(NewParenObj(NewPlaceholderObj()));
}

// The negation, in place, inside a one-term sum; answers the sum.
MathObj WrapInSum(MathObj negation) {
    MathObj parent = ParentOf(negation);
    const int32_t index = IndexInParent(negation);
    OwnedObj sum(NewNaryObj(OBJ_SUM, 1));
    SetSubObj(sum.get(), 0, DetachSubObj(parent, index));
    SetSubObj(parent, index, sum.get());
    return sum.release();
}

// The placeholder inside the first object below obj that is one (obj itself included).
MathObj PlaceholderIn(MathObj obj) {
    while (obj != nullptr && !IsPlaceholderObj(obj)) {
        obj = SubObjCount(obj) > 0 ? GetSubObj(obj, SubObjCount(obj) - 1) : nullptr;
    }
    return obj;
}

// a + b -> a + b + (?) - (?);  a b -> a b (?) (1/(?)).
void AppendInversePair(MathObj list) {
    OwnedObj first = ParenPlaceholder();
    OwnedObj second(
        ObjType(list) == OBJ_SUM
            ? NewNegObj(ParenPlaceholder().release())
            : NewParenObj(BuildNode(NewQuotientObj, OwnNew(NewOneObj()), ParenPlaceholder())));
    MathObj a = first.get();
    MathObj b = second.get();
    InsertSubObj(list, SubObjCount(list), first.release());
    InsertSubObj(list, SubObjCount(list), second.release());
    SelectObj(PlaceholderIn(a), SEL_WHOLE);
    SelectObj(PlaceholderIn(b), SEL_WHOLE);
}

// a / b -> ((?) a) / ((?) b).
void MultiplyBothParts(MathObj quotient) {
    for (int32_t i = 0; i < 2; ++i) {
        OwnedObj factor = ParenPlaceholder();
        MathObj placeholder = GetSubObj(factor.get(), 0);
        OwnedObj part(DetachSubObj(quotient, i));
        SetSubObj(quotient, i, BuildNode(NewProductObj, std::move(factor), std::move(part)));
        SelectObj(placeholder, SEL_WHOLE);
    }
}

// The apply's words become the step of its row; a row that is no conclusion keeps none.
void LogApplyStep() {
    applyWords.push_back(APPLY_END);
    std::vector<int32_t> pending = SaveRemember();
    RememberWords(applyWords);
    applyWords.clear();
    if (_applyRow == nullptr || !IsLiveObj(_applyRow)) {
        ForgetRemembered();
    } else {
        LogStep(STEP_APPLY, _applyRow);
        InvalObj(_applyRow);
        // The keys' edits did not cascade while they were typed: what depends on the row (a
        // statement changed in place) learns of them now.
        CascadeVisit(TheoryOf(_applyRow), _applyRow, /*breaking=*/false);
    }
    RestoreRemember(std::move(pending));
}

// A conclusion that is an inequality is derived again at once, so that the replay can turn
// the relation when it was multiplied by a negative quantity.
void QueueInequality(MathObj row) {
    if (row == nullptr || !IsLiveObj(row) || ObjType(row) != OBJ_CONCLUSION) {
        return;
    }
    MathObj expr = StatementExpr(row);
    if (expr == nullptr || !IsInequalityType(ObjType(expr))) {
        return;
    }
    StatementFields(row).flags |= STATEMENT_OUT_OF_DATE;
    QueueReCompute(row);
}

void EndSuspendedApply() {
    applyWords.clear();
    seam<MenuItems>().checkItem(rid_ManipulateApply, false);
}

// The first two selected parts, when both lie in one row: the apply goes on with them.
bool RememberResumedParts(const SelList& list) {
    if (list[0].obj == nullptr || list[1].obj == nullptr) {
        return false;
    }
    MathObj row = RowOf(list[0].obj);
    if (row == nullptr || RowOf(list[1].obj) != row) {
        return false;
    }
    QV_CHECK(ObjType(row) == OBJ_CONCLUSION, "ResumeApplying");
    _applyRow = row;
    const int32_t mark = APPLY_RESUMED;
    std::vector<int32_t> pending = SaveRemember();
    RememberWords(std::span<const int32_t>(&mark, 1));
    (void)RememberPath(row, list[0].obj, list[0].pos);
    (void)RememberPath(row, list[1].obj, list[1].pos);
    applyWords = SaveRemember();
    startWords = applyWords.size();
    RestoreRemember(std::move(pending));
    return true;
}

// The commands before which an apply ends: the edit menu, row and structure, graph and
// notebook commands; and those that insert rows of their own or rename declarations, whose
// replay would change other rows at every derivation.
bool EndsApply(int32_t code) {
    switch (code & CMD_GROUP_MASK) {
    case EDIT_GROUP:
    case ROW_GROUP:
    case GRAPH_GROUP:
    case NOTEBOOK_GROUP:
    case CMD_MARK_GROUP:
        return true;
    default:
        return (code >= CMD_FUNCTION_FIRST && code <= CMD_FUNCTION_LAST) ||
               code == CMD_NEWTON_SETUP || code == CMD_SUBSCRIPTED_Y_ROWS;
    }
}

// Whether something is selected and all of it lies inside row's expression: the commands of
// an apply edit that expression only. Elsewhere, with edits not cascading, they would leave
// stale conclusions behind; a key on a whole row makes a new row.
bool SelectionWithin(MathObj row) {
    if (CurrentSelList() == nullptr || CurrentSelList()[0].obj == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < MAX_SELECTIONS && CurrentSelList()[i].obj != nullptr; ++i) {
        MathObj obj = CurrentSelList()[i].obj;
        if (obj == row || RowOf(obj) != row) {
            return false;
        }
    }
    return true;
}

// Clears the replay's state however the replay ends.
class ApplyReplayScope {
public:
    ApplyReplayScope() = default;
    ~ApplyReplayScope() {
        _applyReplaying = false;
        _applying = false;
        _applyResumePending = false;
        UnselectAll();
    }
    ApplyReplayScope(const ApplyReplayScope&) = delete;
    ApplyReplayScope& operator=(const ApplyReplayScope&) = delete;
    ApplyReplayScope(ApplyReplayScope&&) = delete;
    ApplyReplayScope& operator=(ApplyReplayScope&&) = delete;
};

// Puts the parts in place as the recorded apply had them; answers the index of the first
// command word.
size_t StartReplay(MathObj conclusion, const std::vector<int32_t>& words) {
    UnselectAll();
    if ((words[0] & APPLY_MARK_BIT) == 0 || words[0] == APPLY_STARTED) {
        const size_t start = words[0] == APPLY_STARTED ? 1 : 0;
        const LocatedSelection at = LocateRemembered(conclusion, words, start);
        ApplyPlaceholders(at.obj);
        return at.next;
    }
    const LocatedSelection first = LocateRemembered(conclusion, words, 1);
    const LocatedSelection second = LocateRemembered(conclusion, words, first.next);
    UnselectAll();
    SelectObj(first.obj, first.position);
    SelectObj(second.obj, second.position);
    _applying = true;
    return second.next;
}

// An inequality whose sides were just multiplied, divided, raised or rooted.
bool MayHaveScaled(MathObj conclusion) {
    MathObj expr = StatementExpr(conclusion);
    if (expr == nullptr || !IsInequalityType(ObjType(expr))) {
        return false;
    }
    const char op = _lastTypedOperator;
    return op == OBJ_PRODUCT || op == OBJ_QUOTIENT || op == OBJ_POWER || op == OBJ_SQRT;
}

// Whether the factor is a known negative real. An evaluation that fails answers false.
bool IsNegativeReal(MathObj factor) {
    if (!IsVarObj(factor) && !IsConstantWrt(factor, nullptr)) {
        return false;
    }
    try {
        const ErrorFrame frame;
        const NumericScalar z = seam<NumericValues>().complex(factor);
        return z.re < 0 && z.im == 0;
    } catch (const QvError&) {
        return false;
    }
}

// The left side went from oldLeft to its new form by a factor; a negative real one turns
// the relation around.
void TurnIfNegative(MathObj conclusion, MathObj oldLeft) {
    MathObj expr = StatementExpr(conclusion);
    if (oldLeft == nullptr || expr == nullptr || SubObjCount(expr) < 2 ||
        GetSubObj(expr, 0) == nullptr) {
        return;
    }
    bool turn = false;
    {
        const DerivationScope scope(conclusion);
        const OwnedObj factor(
            SimpOne(BuildNode(NewQuotientObj, OwnCopy(GetSubObj(expr, 0)), OwnCopy(oldLeft))));
        turn = IsNegativeReal(factor.get());
    }
    if (turn) {
        Blk(expr).type = FlipRelationChar(ObjType(expr));
        InvalObj(expr);
    }
}

} // namespace

void ManipApply() {
    _manipInPlace = _optionKeyDown != 0;
    if (CurrentNotebook() == nullptr || CurrentSelList() == nullptr) {
        return;
    }
    if (_applying) {
        FinishApply();
        return;
    }
    SelList list{};
    GetSelection(list);
    if (list[0].obj == nullptr || list[1].obj != nullptr) {
        xThrowError(BadApplyError);
    }
    CheckApplicable(list[0].obj);
    ShowSelection(false);
    {
        const UndoOnThrow shown([] { ShowSelection(true); });
        FlushKnowledgeForSelection(list);
        // The rebuild may have turned the selected product into an application.
        if (list[0].obj == nullptr || list[1].obj != nullptr) {
            xThrowError(BadApplyError);
        }
        CheckApplicable(list[0].obj);
    }
    UnselectAll();
    {
        const UndoOnThrow putBack([&list] {
            applyWords.clear();
            SetSelection(list);
        });
        try {
            const ErrorFrame frame;
            PrepareManip(list.data(), {}, /*wholeRows=*/false);
            MathObj obj = list[0].obj;
            _applyRow = RowOf(obj);
            const int32_t mark = APPLY_STARTED;
            std::vector<int32_t> pending = SaveRemember();
            RememberWords(std::span<const int32_t>(&mark, 1));
            (void)RememberPath(_applyRow, obj, SEL_WHOLE);
            applyWords = SaveRemember();
            startWords = applyWords.size();
            RestoreRemember(std::move(pending));
            SetNotebookChanged();
            ApplyPlaceholders(obj);
        } catch (const QvError&) {
            AbandonManip(list.data());
            throw;
        }
    }
    seam<MenuItems>().checkItem(rid_ManipulateApply, true);
    RevealSelection();
}

void ApplyPlaceholders(MathObj obj) {
    UnselectAll();
    MathObj target = obj;
    switch (ObjType(obj)) {
    case OBJ_NEG:
        // Only a negation in place can be wrapped.
        if (ParentOf(obj) == nullptr) {
            ThrowErrorObj(BadApplyError, obj);
        }
        target = ObjType(ParentOf(obj)) == OBJ_SUM ? ParentOf(obj) : WrapInSum(obj);
        AppendInversePair(target);
        break;
    case OBJ_SUM:
    case OBJ_PRODUCT:
        AppendInversePair(obj);
        break;
    case OBJ_QUOTIENT:
        MultiplyBothParts(obj);
        break;
    case OBJ_EQUAL:
    case OBJ_LESS:
    case OBJ_GREATER:
    case OBJ_LESS_EQUAL:
    case OBJ_GREATER_EQUAL:
        SelectObj(GetSubObj(obj, 0), SEL_WHOLE);
        SelectObj(GetSubObj(obj, 1), SEL_WHOLE);
        break;
    default:
        ThrowErrorObj(BadApplyError, obj);
    }
    InvalObj(target);
    _applying = true;
}

bool IsRecordableApplyCommand(int32_t code) {
    if (code <= APPLY_END || code > LAST_COMMAND_CODE) {
        return false;
    }
    return (code & CMD_GROUP_MASK) != MANIPULATION_GROUP && !EndsApply(code);
}

void ApplyKeyFilter(int32_t code) {
    commandRecorded = false;
    if (!_applying || _applyReplaying) {
        return;
    }
    // The selection left the apply's row (moved by an earlier command): the apply is over
    // before this command acts elsewhere.
    if (!SelectionWithin(_applyRow)) {
        FinishApply();
        return;
    }
    if (EndsApply(code)) {
        // Undo takes back the last command's edit: the step must not replay it.
        if (code == CMD_UNDO && applyWords.size() > startWords) {
            applyWords.pop_back();
        }
        FinishApply();
        return;
    }
    if (IsRecordableApplyCommand(code)) {
        applyWords.push_back(code);
        commandRecorded = true;
    }
}

void ApplyCommandFailed() {
    if (_applying && !_applyReplaying && commandRecorded && !applyWords.empty()) {
        applyWords.pop_back();
    }
    commandRecorded = false;
    FinishApply();
}

void FinishApply() {
    const bool suspended = _applyResumePending;
    _applyResumePending = false;
    if (_applyReplaying) {
        return;
    }
    if (!_applying) {
        // A manipulation that failed after suspending the apply ends it here.
        if (suspended) {
            EndSuspendedApply();
        }
        return;
    }
    _applying = false;
    seam<MenuItems>().checkItem(rid_ManipulateApply, false);
    LogApplyStep();
    xBeep();
    QueueInequality(_applyRow);
}

void SuspendApply() {
    if (!_applying || _applyReplaying) {
        _applyResumePending = false;
        return;
    }
    LogApplyStep();
    _applyResumePending = true;
    _applying = false;
}

void ResumeApplying() {
    if (_applyResumePending && !_applyReplaying) {
        SelList list{};
        GetSelection(list);
        if (RememberResumedParts(list)) {
            _applying = true;
        } else {
            // Without two parts in one row there is nothing for both sides to go on with.
            EndSuspendedApply();
        }
    }
    _applyResumePending = false;
}

void ReplayApply(MathObj conclusion, const StepNode& step) {
    const std::vector<int32_t>& words = step.words;
    if (words.size() <= 1) {
        ThrowErrorObj(BadReApplyError, conclusion);
    }
    const ApplyReplayScope scope;
    _lastTypedOperator = 0;
    size_t next = StartReplay(conclusion, words);
    MathObj expr = StatementExpr(conclusion);
    const OwnedObj oldLeft(expr != nullptr && SubObjCount(expr) > 0 ? DupObj(GetSubObj(expr, 0))
                                                                    : nullptr);
    _applyRow = conclusion;
    _applyReplaying = true;
    bool scaled = false;
    for (; next < words.size() && words[next] != APPLY_END; ++next) {
        // Words from a file may be anything: a command that saves, quits or edits rows is
        // never part of an apply, and is not run.
        if (!IsRecordableApplyCommand(words[next])) {
            ThrowErrorObj(BadReApplyError, conclusion);
        }
        if (!SelectionWithin(conclusion)) {
            ThrowErrorObj(ReManipSelectionError, conclusion);
        }
        // A command that failed leaves a result the apply never made.
        if (const int32_t error = seam<CommandDispatcher>().command(words[next]); error != 0) {
            ThrowErrorObj(error, conclusion);
        }
        scaled = scaled || MayHaveScaled(conclusion);
    }
    if (scaled) {
        TurnIfNegative(conclusion, oldLeft.get());
    }
}

} // namespace qv

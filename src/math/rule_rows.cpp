/*
 * Builds rule rows and rewrites expressions with them. A search walks the rows of a theory and its
 * enclosing theories, and each rule that matches adds an already instantiated result to the
 * RuleSearch. The automatic pass takes the first match, while the Transform operation gathers them
 * all, asks the user if there are several, and remembers the chosen rule as a contingency of
 * _cascadeTarget. Replay does not search again: it takes the rule from that contingency list by
 * its recorded index. The last part makes transform rules out of selected equations.
 */
#include "math/rule_rows.h"

#include <cstdlib>
#include <new>

#include "base/abort_poll.h"
#include "base/assert_log.h"
#include "base/error_codes.h"
#include "gen/rids.h"
#include "math/conclusions.h"
#include "math/current_notebook.h"
#include "math/declarations.h"
#include "math/document_selection.h"
#include "math/document_state.h"
#include "math/document_undo.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/match.h"
#include "math/numbers.h"
#include "math/questions.h"
#include "math/rule_row_count.h"
#include "math/selection_record.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/view_services.h"

namespace qv {

namespace {

constexpr int32_t RULE_CHILDREN = 2;

// The payload of a rule row, after its two children.
struct RulePayload {
    RowPopupField kindField;
};

int32_t RuleItem(int32_t kind) {
    switch (kind) {
    case RULE_KEY_EXPAND:
        return rid_RuleExpand;
    case RULE_KEY_TRANSFORM:
        return rid_RuleTransform;
    default:
        return rid_RuleSimplify;
    }
}

} // namespace

MathObj NewRuleObj(MathObj pattern, MathObj result) {
    // Both sides are owned from the start, so an exception while the row is being made does not
    // leak them. The payload has to exist before SetRuleKind writes into it.
    OwnedObj ownedPattern(pattern);
    OwnedObj ownedResult(result);
    MathObj row = NewObj(OBJ_RULE, RULE_CHILDREN * sizeof(MathObj) + sizeof(RulePayload));
    Blk(row).count = RULE_CHILDREN;
    SubObjSlots(row)[0] = nullptr;
    SubObjSlots(row)[1] = nullptr;
    (void)MakeObjPayload<RulePayload>(row);
    SetRuleKind(row, RULE_KEY_SIMPLIFY);
    SetSubObj(row, 0, ownedPattern.release());
    SetSubObj(row, 1, ownedResult.release());
    return row;
}

int32_t RuleKind(MathObj row) {
    return ObjPayload<RulePayload>(row)->kindField.value;
}

void SetRuleKind(MathObj row, int32_t kind) {
    // A kind the menu does not list (an unknown letter in a file) is kept, so that saving
    // does not turn the rule into one that applies.
    const int32_t value =
        kind >= RULE_KEY_SIMPLIFY && kind <= RULE_KEY_UNKNOWN ? kind : RULE_KEY_SIMPLIFY;
    // The unknown kind gets item 0 here because RuleItem's default would show it as simplify. A
    // kind of 7 is outside 1..4, so it becomes 1 with the simplify item.
    const int32_t item = value == RULE_KEY_UNKNOWN ? 0 : RuleItem(value);
    ObjPayload<RulePayload>(row)->kindField = RowPopupField{rid_RuleMenu, item, value};
}

RowPopupField& RuleKindField(MathObj row) {
    return ObjPayload<RulePayload>(row)->kindField;
}

MathObj NewTransformRuleObj(MathObj pattern, MathObj result) {
    MathObj row = NewRuleObj(pattern, result);
    SetRuleKind(row, RULE_KEY_TRANSFORM);
    return row;
}

bool TryRule(MathObj obj, MathObj rule, RuleSearch& search) {
    MathObj matched = Child(rule, search.backwards ? 1 : 0);
    MathObj produced = Child(rule, search.backwards ? 0 : 1);
    // A rule with an empty side (a placeholder not yet filled in) rewrites nothing.
    if (matched == nullptr || produced == nullptr || !MatchPattern(obj, matched)) {
        return false;
    }
    // The produced side is copied before it is instantiated, so the rule row keeps its own pattern
    // for the next use. The search owns the result until a caller releases it.
    search.matches.push_back(RuleMatch{rule, OwnedObj(InstantiatePattern(DupObj(produced)))});
    CheckStackDepth(rule);
    return true;
}

void FindRules(MathObj obj, int32_t key, MathObj theory, RuleSearch& search) {
    // Rows of a kind read from a file without a name for it are kept but never applied.
    if (key < RULE_KEY_SIMPLIFY || key > RULE_KEY_TRANSFORM) {
        return;
    }
    // No rule row was ever made: the theories hold none, and no row need be read.
    if (RuleRowsMade() == 0) {
        return;
    }
    // The innermost theory comes first, so with stopAtFirst a local rule wins over one of an
    // enclosing theory. Without it the matches are listed in that same order.
    for (MathObj t = theory; t != nullptr; t = ParentTheory(t)) {
        for (int32_t i = FirstProp(t); i < SubObjCount(t); ++i) {
            MathObj row = GetSubObj(t, i);
            if (row == nullptr || ObjType(row) != OBJ_RULE || RuleKind(row) != key) {
                continue;
            }
            if (TryRule(obj, row, search) && search.stopAtFirst) {
                return;
            }
        }
    }
}

MathObj ApplyRules(MathObj obj, int32_t key) {
    RuleSearch search;
    // The sign carries the direction and the absolute value the kind: key -2 searches the expand
    // rules with backwards set, so child 1 is matched and child 0 produced.
    search.backwards = key < 0;
    search.stopAtFirst = true;
    if (_curTheory == nullptr || obj == nullptr) {
        return nullptr;
    }
    FindRules(obj, std::abs(key), _curTheory, search);
    if (search.matches.empty()) {
        return nullptr;
    }
    RuleMatch& first = search.matches.front();
    // The conclusion being derived depends on the rule: changing the rule derives it again.
    (void)ContingIndex(nullptr, first.rule);
    // Disposed only now that a replacement exists. On each null return above, obj still belongs to
    // the caller and is unchanged in ownership.
    DisposeObj(obj);
    return first.result.release();
}

namespace {

constexpr size_t NO_CHOICE = static_cast<size_t>(-1);

// The user's choice among several results, paging four at a time; NO_CHOICE on cancel.
size_t ChooseResult(MathObj original, const std::vector<RuleMatch>& matches) {
    TransformAmbiguityRecord record;
    record.original = original;
    record.results.reserve(matches.size());
    for (const RuleMatch& m : matches) {
        // The record only borrows the results; the matches keep owning them and must outlive the
        // question.
        record.results.push_back(m.result.get());
    }
    const auto count = static_cast<int32_t>(matches.size());
    for (;;) {
        const int32_t answer = seam<Questions>().chooseTransformResult(record);
        if (answer == TRANSFORM_FORWARD) {
            // A page moves only if it would show something: with 6 results scroll goes from 0 to
            // 4, and a further step forward stays at 4 because 8 is not below 6.
            if (record.scroll + TRANSFORM_ITEMS < count) {
                record.scroll += TRANSFORM_ITEMS;
            }
            continue;
        }
        if (answer == TRANSFORM_BACKWARD) {
            record.scroll = record.scroll >= TRANSFORM_ITEMS ? record.scroll - TRANSFORM_ITEMS : 0;
            continue;
        }
        // An item past the last result (or any other answer) chooses nothing.
        const int32_t index = record.scroll + answer - 1;
        // Answers count from 1 within the page. With 6 results and scroll 4, answer 2 gives index
        // 5, the last one, and answer 3 gives 6, which is refused.
        if (answer < 1 || answer > TRANSFORM_ITEMS || index >= count) {
            return NO_CHOICE;
        }
        return static_cast<size_t>(index);
    }
}

} // namespace

MathObj LookupTrans(MathObj obj) {
    OwnedObj owned(obj);
    xCheckAbort();
    if (_curTheory == nullptr) {
        // The driver makes the selection's theory current first; without one no rule is seen.
        QV_CHECK(false, "LookupTrans");
    }
    RuleSearch search;
    // All matches are wanted, since the user is asked only when there is more than one.
    search.stopAtFirst = false;
    if (_curTheory != nullptr) {
        FindRules(owned.get(), RULE_KEY_TRANSFORM, _curTheory, search);
    }
    size_t chosen = NO_CHOICE;
    if (search.matches.size() == 1) {
        chosen = 0;
    } else if (search.matches.size() > 1) {
        chosen = ChooseResult(owned.get(), search.matches);
    }
    if (chosen == NO_CHOICE) {
        // Null is passed on when no rule was used. The replay has a matching case, an index of -1,
        // which only puts the terms in order.
        RememberContingency(_cascadeTarget, nullptr);
        return SimpOrderOnly(owned.release());
    }
    RuleMatch& match = search.matches[chosen];
    // Only the chosen result is released; the other results and the original expression are freed
    // when search and owned go out of scope.
    RememberContingency(_cascadeTarget, match.rule);
    return SimpOrderOnly(match.result.release());
}

MathObj ReTransform(MathObj obj) {
    OwnedObj owned(obj);
    // ReapplyStep fills these words with what follows the selection's location in the step. Absent
    // or empty words count as -1, the same as a step that used no rule.
    const int32_t index = _replayStateWords.has_value() && !_replayStateWords->empty()
                              ? _replayStateWords->front()
                              : -1;
    if (index == -1) {
        return SimpOrderOnly(owned.release());
    }
    // A recorded index outside the list (a damaged file) names no rule either.
    const ObjHandle* list = ContingListOf(_cascadeTarget);
    // The index counts from 0 in the list of the conclusion being replayed: with two
    // contingencies, 2 is out of range and ends in CannotReplayError.
    MathObj rule = index >= 0 && index < ContingCount(list) ? ContingItem(list, index) : nullptr;
    if (rule == nullptr || ObjType(rule) != OBJ_RULE) {
        ThrowErrorObj(CannotReplayError, owned.get());
    }
    RuleSearch search;
    search.stopAtFirst = true;
    // A rule edited so that it no longer matches is no error: the expression is kept and only its
    // terms are ordered.
    if (TryRule(owned.get(), rule, search)) {
        owned = std::move(search.matches.front().result);
    }
    return SimpOrderOnly(owned.release());
}

void ManipTransform() {
    ApplyToSelections(LookupTrans, STEP_TRANSFORM);
}

namespace {

void InsertTransformRule(MathObj left, MathObj right, MathObj after) {
    MathObj row = NewTransformRuleObj(left, right);
    {
        // The guard frees the row if the insertion throws. Once inserted, the row belongs to its
        // theory, so the guard must let go of it.
        OwnedObj owned(row);
        InsertRowAfter(row, after);
        (void)owned.release();
    }
    UndoSavePropIns(row);
    InvalObj(row);
    SelectObj(GetSubObj(row, 0), SEL_WHOLE);
    RevealSelection();
}

} // namespace

void MakeTransformRules() {
    if (CurrentNotebook() == nullptr || CurrentSelList() == nullptr) {
        return;
    }
    ShowSelection(false);
    SelList list;
    // The selection is copied before it is cleared, because the loop below still reads the entries
    // while each inserted rule changes the selection.
    GetSelection(list);
    UnselectAll();
    UndoReset();
    // With nothing selected the loop below ends at its first entry, so this is the only rule made.
    if (list[0].obj == nullptr) {
        InsertTransformRule(NewPlaceholderObj(), NewPlaceholderObj(), nullptr);
    }
    for (const SelRec& entry : list) {
        if (entry.obj == nullptr) {
            break;
        }
        MathObj row = GetSelProp(entry.obj);
        MathObj expr = row != nullptr && IsStatementObj(row) ? StatementExpr(row) : nullptr;
        // Exactly two sides are required: a chain such as a = b = c has three and gets
        // placeholders instead. The sides are copied, so the statement keeps its equation.
        if (expr != nullptr && ObjType(expr) == OBJ_EQUAL && SubObjCount(expr) == 2) {
            InsertTransformRule(DupObj(GetSubObj(expr, 0)), DupObj(GetSubObj(expr, 1)), row);
        } else {
            InsertTransformRule(NewPlaceholderObj(), NewPlaceholderObj(), row);
        }
    }
    ShowSelection(true);
    SetNotebookChanged();
}

} // namespace qv

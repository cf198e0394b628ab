/*
 * Makes a table of values for each selected differential equation and integrates them all
 * together. Every selected row is read and checked first, then the dialogs fill the shared
 * settings and start values, and only after that are tables inserted and filled. The settings and
 * the equation list are kept between runs, so stale table pointers have to be cleared. If
 * integration fails, tables with more than one stored point stay and the others are taken out
 * again; the error is passed on either way.
 */
#include "commands/ode_command.h"

#include <cmath>
#include <cstdio>
#include <span>
#include <vector>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "commands/table_dialogs.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "framework/at_scope_end.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/ode_table.h"
#include "numeric/value_table.h"

namespace qv {
namespace {

void PutText(DialogText& text, const char* format, double value) {
    (void)std::snprintf(text.data(), text.size(), format, value);
}

// A point count typed in a dialog, rounded to the nearest integer; 66172 outside
// 1..MAX_TABLE_POINTS.
int32_t ReadPointCount(const DialogText& text) {
    // 12.5 becomes 13, and 0.4 becomes 0, which is refused below.
    const double value = std::floor(ParseNumText(text.data()) + 0.5);
    // Written as a negated test so that a NaN, for which both comparisons are false, is refused
    // too.
    if (!(value >= 1 && value <= MAX_TABLE_POINTS)) {
        xThrowError(BadRangeError);
    }
    return static_cast<int32_t>(value);
}

// The two dialogs; false when the user cancelled one.
bool ODEDialogs(std::span<OdeEquation> equations) {
    ODEIndepRecord indep;
    PutText(indep.start, "%g", _odeSettings.start);
    PutText(indep.end, "%g", _odeSettings.end);
    PutText(indep.separation, "%g", _odeSettings.separation);
    (void)std::snprintf(indep.numPoints.data(), indep.numPoints.size(), "%ld",
                        static_cast<long>(_odeSettings.numPoints));
    // The dialog starts from algorithm 0 each time; the one used last is not offered again, unlike
    // the other settings.
    indep.algorithm = 0;
    indep.equation = equations.front().statement != nullptr
                         ? StatementExpr(equations.front().statement)
                         : nullptr;
    if (RunODEIndepDialog(indep) != 1) {
        return false;
    }
    // Read before any setting is stored, so a bad count throws with the settings unchanged.
    const int32_t points = ReadPointCount(indep.numPoints);
    _odeSettings.start = ParseNumText(indep.start.data());
    _odeSettings.end = ParseNumText(indep.end.data());
    _odeSettings.separation = ParseNumText(indep.separation.data());
    _odeSettings.numPoints = points;
    _odeSettings.algorithm = indep.algorithm;
    for (OdeEquation& eq : equations) {
        ODEDepRecord dep;
        dep.variable = eq.depVar;
        PutText(dep.startValue, "%g", eq.initial);
        // Cancelling here keeps the settings and start values already stored, but no table has
        // been made yet.
        if (RunODEDepDialog(dep) != 1) {
            return false;
        }
        eq.initial = ParseNumText(dep.startValue.data());
        eq.y = eq.initial;
    }
    return true;
}

// Needs a table in every equation. It records each insertion for undo and leaves all the new
// tables selected.
void ODEFinish(std::span<OdeEquation> equations) {
    UnselectAll();
    for (OdeEquation& eq : equations) {
        UndoSavePropIns(eq.table);
        (void)SetStatementWorking(eq.table, true, true);
        InvalObj(eq.table);
        SelectObj(eq.table, SEL_WHOLE);
    }
    if (equations.size() > 1 && CurrentNotebook() != nullptr) {
        CurrentNotebook()->invalViews();
    }
    RevealInViews(equations.front().table, SEL_WHOLE);
    SetNotebookChanged();
}

void RemoveTables(std::span<OdeEquation> equations) {
    for (OdeEquation& eq : equations) {
        if (eq.table != nullptr && ParentOf(eq.table) != nullptr) {
            MathObj parent = ParentOf(eq.table);
            // The place is looked up anew for each table, since deleting one can shift the rows
            // after it.
            const int32_t index = IndexInParent(eq.table);
            InvalObj(parent);
            DeleteSubObjs(parent, index, index + 1);
        }
        // The equation list outlives the command, so it must not keep a pointer to a deleted
        // table.
        eq.table = nullptr;
    }
}

} // namespace

void ODETableCommand() {
    if (CurrentSelList() == nullptr) {
        return;
    }
    FlushKnowledge();
    SelList saved{};
    GetSelection(saved);
    size_t count = 0;
    // The selection ends at its first empty entry, or at the end of the list when it is full.
    while (count < saved.size() && saved[count].obj != nullptr) {
        ++count;
    }
    if (count == 0) {
        xThrowError(BadODENoSelError);
    }
    // The list only grows. The span below covers the first count entries, so leftovers of a larger
    // earlier selection are not used.
    if (_odeEquations.size() < count) {
        _odeEquations.resize(count);
    }
    const std::span<OdeEquation> equations(_odeEquations.data(), count);
    MathObj x = nullptr;
    for (size_t k = 0; k < count; ++k) {
        MathObj row = GetSelProp(saved[k].obj);
        if (row == nullptr || !IsStatementObj(row)) {
            ThrowErrorObj(BadODEEquationError, saved[k].obj);
        }
        equations[k].table = nullptr;
        MathObj var = ODEReadEquation(row, equations[k]);
        // Equations in different variables cannot be stepped together.
        if (x != nullptr && !SameObj(var, x)) {
            ThrowErrorObj(BadODEEquationError, row);
        }
        x = var;
    }
    // Leaving here comes before the undo reset and the first insertion, so a cancelled command
    // leaves the notebook's rows alone.
    if (!ODEDialogs(equations)) {
        return;
    }
    UndoReset();
    for (OdeEquation& eq : equations) {
        // The table is owned here until it has been inserted, so an error while its heading is
        // built frees it.
        OwnedObj table(NewRealTable(_odeSettings.start, _odeSettings.separation,
                                    _odeSettings.numPoints, nullptr));
        SetSubObj(table.get(), TABLE_HEADING,
                  BuildNode(NewApplyObj, OwnCopy(eq.depVar), OwnCopy(x)));
        InsertRowAfterIndented(table.get(), eq.statement);
        eq.table = table.release();
    }
    SetTheoryImmature(TheoryOf(equations.front().statement));
    // Declared outside the try block because the handler needs the count that integration had
    // reached when it threw.
    int32_t stored = 0;
    try {
        // This runs on leaving the try block, so the variables are already unbound when the
        // handler or the final ODEFinish works on the tables.
        const AtScopeEnd unbound([&equations, x] {
            ODEUnbindAll(equations, x);
            ClearCurrentTheory();
        });
        const ErrorFrame frame;
        ODEIntegrate(equations, x, _odeSettings, stored);
    } catch (const QvError&) {
        // With one point or none there is no curve worth keeping; with more, the part computed
        // before the error is shown like a finished table.
        if (stored > 1) {
            ODEFinish(equations);
        } else {
            RemoveTables(equations);
        }
        throw;
    }
    ODEFinish(equations);
}

} // namespace qv

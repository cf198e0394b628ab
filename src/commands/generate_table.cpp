#include "commands/generate_table.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "commands/fft_command.h"
#include "commands/table_dialogs.h"
#include "display/highlight.h"
#include "framework/at_scope_end.h"
#include "graph/graph_geometry.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/selection_hidden.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/var_list.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/calc.h"
#include "numeric/calc_stack.h"
#include "numeric/evaluate.h"
#include "numeric/range.h"
#include "numeric/value_table.h"
#include "x11/process_services.h"

namespace qv {

NewTableSettings _newTableSettings;

namespace {

// The relative precision of a number shown with "%g".
constexpr double SEPARATION_DIGITS = 1e-5;
// A curve without samples is tabulated at this many points.
constexpr int32_t CURVE_TABLE_POINTS = 100;
// The fraction of the range where the probe evaluates: away from the ends, where functions
// are often special.
constexpr double PROBE_AT = 0.851;

// Evaluates the function once to see whether its values are complex; a probe that fails
// forgets the variable and keeps the previous choice.
void NewTableProbe(MathObj function, OwnedObj& var) {
    try {
        if (var != nullptr) {
            BindVarReal(var.get(), PROBE_AT * _newTableSettings.start +
                                       (1 - PROBE_AT) * _newTableSettings.end);
        }
        const ComplexValue z = CalcComplex(function);
        _newTableSettings.complex = z.im != 0;
    } catch (const QvError&) {
        var.reset();
    }
    if (var != nullptr) {
        UnbindVar(var.get());
    }
}

void PutDialogText(DialogText& text, const char* format, double value) {
    (void)std::snprintf(text.data(), text.size(), format, value);
}

// Runs the dialog; false when cancelled. On OK the settings hold the range and `var` the
// chosen variable (null when the list offered none).
bool AskNewTableRange(MathObj function, OwnedObj& var) {
    const std::vector<MathObj> vars = PrepVarList(false, false);
    NewTableRecord record;
    record.function = function;
    record.vars = &vars;
    record.selectedRow = var != nullptr ? VarListPosition(vars, var.get()) : -1;
    record.complex = _newTableSettings.complex ? 1 : 0;
    PutDialogText(record.start, "%g", _newTableSettings.start);
    PutDialogText(record.end, "%g", _newTableSettings.end);
    PutDialogText(record.separation, "%g", _newTableSettings.separation);
    (void)std::snprintf(record.numPoints.data(), record.numPoints.size(), "%ld",
                        _newTableSettings.numPoints);
    if (RunNewTableDialog(record) != 1) {
        return false;
    }
    const double points = std::floor(ParseNumText(record.numPoints.data()) + 0.5);
    const double start = ParseNumText(record.start.data());
    double separation = ParseNumText(record.separation.data());
    const double end = ParseNumText(record.end.data());
    // The fields show six digits: a separation that agrees with the range to that precision
    // is the range's own, so that the last point lands on the end.
    const double exact = points > 1 ? (end - start) / (points - 1) : separation;
    if (std::isfinite(exact) &&
        std::fabs(separation - exact) <= SEPARATION_DIGITS * std::fabs(exact)) {
        separation = exact;
    }
    if (!(points >= 1 && points <= MAX_TABLE_POINTS) || !std::isfinite(start) ||
        !std::isfinite(separation)) {
        xThrowError(BadRangeError);
    }
    _newTableSettings.numPoints = static_cast<long>(points);
    _newTableSettings.start = start;
    _newTableSettings.separation = separation;
    _newTableSettings.end = end;
    _newTableSettings.complex = record.complex != 0;
    const int32_t row = record.selectedRow;
    var = row >= 0 && static_cast<size_t>(row) < vars.size()
              ? OwnedObj(NewVarObj(vars[static_cast<size_t>(row)]))
              : OwnedObj();
    return true;
}

// The table's values, the variable bound at each point in turn.
void FillTable(MathObj table, MathObj function, MathObj var) {
    const TablePayload& fields = TableFields(table);
    const int32_t count = fields.count;
    const double start = fields.start;
    const double step = fields.step;
    const bool complex = IsComplexTable(table);
    // The variable is free again however the filling ends.
    const AtScopeEnd unbind([var] {
        if (var != nullptr) {
            UnbindVar(var);
        }
    });
    for (int32_t i = 0; i < count; ++i) {
        if (var != nullptr) {
            BindVarReal(var, start + i * step);
        }
        if (complex) {
            const ComplexValue z = CalcComplex(function);
            TableValues(table)[2 * i] = z.re;
            TableValues(table)[2 * i + 1] = z.im;
        } else {
            TableValues(table)[i] = CalcReal(function);
        }
        xCheckAbort();
    }
}

// Asks for the range and inserts a table of the function after `row` (or where the
// selection puts new rows when null); nothing when cancelled.
void BuildValueTable(MathObj row, MathObj function, OwnedObj var) {
    // The copy's names are linked to their declarations so that bound values reach them.
    KnBuild(function);
    NewTableProbe(function, var);
    if (!AskNewTableRange(function, var)) {
        return;
    }
    const auto points = static_cast<int32_t>(_newTableSettings.numPoints);
    OwnedObj table(
        _newTableSettings.complex
            ? NewComplexTable(_newTableSettings.start, _newTableSettings.separation, points,
                              nullptr)
            : NewRealTable(_newTableSettings.start, _newTableSettings.separation, points, nullptr));
    // A function name tabulated in a variable heads its table as f(x).
    if (ObjType(function) == OBJ_VAR && var != nullptr && !EquivObj(function, var.get())) {
        MathObj heading = NewApplyObj(DupObj(function), DupObj(var.get()));
        MathObj old = DetachSubObj(table.get(), TABLE_HEADING);
        DisposeObj(old);
        SetSubObj(table.get(), TABLE_HEADING, heading);
    }
    FillTable(table.get(), function, var.get());
    if (row != nullptr) {
        InsertDerivedTable(table.release(), row);
        return;
    }
    MathObj made = table.release();
    InsertRowAfter(made, nullptr);
    UndoSavePropIns(made);
    SelectObj(GetSubObj(made, TABLE_HEADING), SEL_WHOLE);
    RevealSelection();
    SetNotebookChanged();
}

// The function an entry offers: a statement's expression or the selected part, an equation
// standing for its right side; null for rows that hold no function.
OwnedObj EntryFunction(const SelRec& entry) {
    OwnedObj function;
    if (IsStatementObj(entry.obj)) {
        MathObj expr = StatementExpr(entry.obj);
        if (expr != nullptr) {
            function.reset(DupObj(expr));
        }
    } else if (!IsRowObj(entry.obj)) {
        function.reset(ExtractSelPart(entry.obj, entry.pos, false));
        if (function == nullptr) {
            function.reset(DupObj(entry.obj));
        }
    }
    if (function != nullptr && ObjType(function.get()) == OBJ_EQUAL &&
        SubObjCount(function.get()) >= 2) {
        function.reset(DetachSubObj(function.get(), 1));
    }
    return function;
}

// The function of a curve: its point expression, or the last element of a vector point.
OwnedObj CurveFunction(MathObj curve) {
    MathObj point = Child(curve, 1);
    if (point != nullptr && ObjType(point) == OBJ_MATRIX && SubObjCount(point) > 0) {
        point = GetSubObj(point, SubObjCount(point) - 1);
    }
    return OwnedObj(point != nullptr ? DupObj(point) : NewPlaceholderObj());
}

// The first curve of a graph, or null.
MathObj FirstCurve(MathObj graph) {
    for (int32_t i = FirstProp(graph); i < SubObjCount(graph); ++i) {
        const MathObj row = GetSubObj(graph, i);
        if (row != nullptr && ObjType(row) == OBJ_CURVE) {
            return row;
        }
    }
    return nullptr;
}

} // namespace

void BuildTableFromCurve(MathObj curve) {
    const int32_t samples = CurveSampleCount(ElemBuffer(curve));
    const int32_t points = samples > 0 ? 2 * samples : CURVE_TABLE_POINTS;
    OwnedObj function = CurveFunction(curve);
    const MathObj graph = GraphOf(curve);
    if (graph != nullptr) {
        // The range's ends are the graph's bound symbols, which its scales set.
        SetGraphScales(graph);
    }
    if (MathObj theory = TheoryOf(curve)) {
        SetTheoryImmature(theory);
    }
    OwnedObj var;
    {
        Range range;
        const MathObj span = Child(curve, 2);
        if (span == nullptr) {
            ThrowErrorObj(BadRangeSpecError, curve);
        }
        try {
            range.initFromExpr(span, points - 1, RANGE_INTERVALS);
        } catch (...) {
            RangeFree(range);
            throw;
        }
        _newTableSettings.start = range.start;
        _newTableSettings.end = range.end;
        _newTableSettings.separation = range.step;
        var.reset(range.variable != nullptr ? DupObj(range.variable) : nullptr);
        RangeFree(range);
    }
    // points - 1 intervals have points ends.
    _newTableSettings.numPoints = points;
    KnBuild(function.get());
    BuildValueTable(graph != nullptr ? graph : curve, function.get(), std::move(var));
}

void GenerateTable() {
    if (CurrentNotebook() == nullptr) {
        return;
    }
    const SelectionHidden hidden;
    FlushKnowledge();
    SelList saved{};
    GetSelection(saved);
    UnselectAll();
    UndoReset();
    bool handled = false;
    for (const SelRec& entry : saved) {
        if (entry.obj == nullptr) {
            break;
        }
        const MathObj row = GetSelProp(entry.obj);
        if (row != nullptr && ObjType(row) == OBJ_CURVE) {
            handled = true;
            BuildTableFromCurve(row);
            continue;
        }
        OwnedObj function = EntryFunction(entry);
        if (function == nullptr) {
            continue;
        }
        handled = true;
        if (MathObj theory = TheoryOf(entry.obj)) {
            SetTheoryImmature(theory);
        }
        OwnedObj var(FindVarOfClass(function.get(), nullptr, nullptr, 0, false));
        BuildValueTable(GetSelProp(entry.obj), function.get(), std::move(var));
    }
    const MathObj graph = handled ? nullptr : CurrentGraph();
    const MathObj curve = graph != nullptr ? FirstCurve(graph) : nullptr;
    if (curve != nullptr) {
        BuildTableFromCurve(curve);
    } else if (!handled) {
        const OwnedObj placeholder(NewPlaceholderObj());
        BuildValueTable(nullptr, placeholder.get(), OwnedObj());
    }
}

} // namespace qv

#include "graph/drop_elements.h"

#include <array>
#include <string>
#include <vector>

#include "base/error_stack.h"
#include "display/invalidate.h"
#include "graph/bound_symbols.h"
#include "graph/graph_vars.h"
#include "graph/new_graph.h"
#include "graph/plot_kinds.h"
#include "graph/recompute.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/settings.h"
#include "notebook/undo.h"
#include "numeric/evaluate.h"

namespace qv {

namespace {

// The variables a function's arguments become in the graph, in order, and the parameter
// letters of the definition that makes them work (the evaluator binds only 'a' to 'p').
constexpr std::array<char, 3> ARG_LETTERS = {'x', 'y', 'z'};
constexpr std::array<char, 3> PARAMETER_LETTERS = {'a', 'b', 'c'};

MathObj Letter(char letter) {
    return NewNameObj(std::string(1, letter));
}

// v = low : high over two bound symbols, v owned.
MathObj RangeOver(MathObj v, int32_t low, int32_t high) {
    OwnedObj var(v);
    return NewEqualObj(var.release(), NewRangeObj(BoundSymbol(low), BoundSymbol(high)));
}

MathObj Component(MathObj v, int32_t i) {
    return NewSubscriptObj(DupObj(v), NewIntObj(i));
}

bool Solid(MathObj graph) {
    return ObjType(graph) == OBJ_GRAPH_3D;
}

// The length of a row or column vector; 0 for anything else.
int32_t VectorLength(MathObj obj) {
    if (obj == nullptr || ObjType(obj) != OBJ_MATRIX) {
        return 0;
    }
    const MatrixDims dims = GetMatrixDims(obj);
    if (dims.rows != 1 && dims.columns != 1) {
        return 0;
    }
    return dims.rows * dims.columns;
}

// The slots of a function application's arguments: the elements of a 1 x k or k x 1 list,
// else the one argument.
struct ArgSlots {
    MathObj holder = nullptr;
    std::vector<int32_t> slots;
};
ArgSlots ArgumentSlots(MathObj apply) {
    ArgSlots a;
    MathObj arg = GetSubObj(apply, 1);
    if (arg == nullptr) {
        return a;
    }
    const int32_t n = VectorLength(arg);
    if (n > 0 || ObjType(arg) == OBJ_LIST) {
        a.holder = arg;
        const int32_t count = n > 0 ? n : SubObjCount(arg);
        for (int32_t i = 0; i < count; ++i) {
            a.slots.push_back(FirstSubObjIndex(arg) + i);
        }
        return a;
    }
    a.holder = apply;
    a.slots.push_back(1);
    return a;
}

int32_t CountRows(MathObj graph, char type) {
    int32_t n = 0;
    for (int32_t i = FirstProp(graph); i < SubObjCount(graph); ++i) {
        MathObj row = GetSubObj(graph, i);
        n += row != nullptr && ObjType(row) == type ? 1 : 0;
    }
    return n;
}

// The element goes into the graph with the appearance its counter gives.
void AddElem(MathObj graph, MathObj elem) {
    OwnedObj owned(elem);
    if (ObjType(elem) == OBJ_CURVE) {
        SetNewCurveAppearance(elem, CountRows(graph, OBJ_CURVE));
    } else if (ObjType(elem) == OBJ_SURFACE) {
        SetNewSurfaceAppearance(elem, CountRows(graph, OBJ_SURFACE));
    }
    AppendRow(owned.release(), graph);
    UndoSavePropIns(elem);
}

void Redraw(MathObj graph) {
    _knNeedsRebuild = true;
    if (CurrentNotebook() != nullptr) {
        RebuildKnowledge(CurrentNotebook()->root);
    }
    RebuildKnowledge(graph);
    RecomputeGraph(graph);
    InvalObj(graph);
    SetNotebookChanged();
}

// The graph request with the dropped row and the graph selected, so that the element goes
// into this graph and is built from the row.
void Request(MathObj graph, MathObj row, int32_t what, int32_t kind) {
    UnselectAll();
    SelectObj(StatementExpr(row), SEL_WHOLE);
    SelectAdd(graph, SEL_WHOLE);
    ClearCurrentTheory();
    (void)NewGraph(what, kind);
    SetTheoryImmature(graph);
}

// A statement made from a dropped row goes in force one level below it, recorded for Undo, and
// the dropped row folds over it.
void InsertBelowAndFold(MathObj statement, MathObj row) {
    InsertRowAfter(statement, row);
    Blk(statement).indent = static_cast<uint8_t>(Blk(row).indent + 1);
    UndoSavePropIns(statement);
    (void)SetInForce(statement, true);
    _knNeedsRebuild = true;
    Blk(row).flags |= OBJ_COLLAPSED;
    InvalObj(row);
    RefreshNotebook();
}

// A statement defining the function for every argument: the dropped equation with its
// arguments replaced by pattern letters, in force, one level below the dropped row, which
// folds over it. Answers the letters the arguments became.
std::vector<char> DefineFunction(MathObj row, MathObj lhs) {
    const ArgSlots args = ArgumentSlots(lhs);
    std::vector<char> letters;
    MathObj expr = DupObj(StatementExpr(row));
    OwnedObj owned(expr);
    bool changed = false;
    for (size_t i = 0; i < args.slots.size(); ++i) {
        MathObj arg = GetSubObj(args.holder, args.slots[i]);
        if (arg != nullptr && ObjType(arg) == OBJ_PATTERN) {
            const std::string text = ObjText(arg);
            letters.push_back(text.empty() ? ARG_LETTERS[i] : text[0]);
            continue;
        }
        letters.push_back(ARG_LETTERS[i]);
        OwnedObj wildcard(NewWildcardObj(PARAMETER_LETTERS[i]));
        expr = ReplaceAllObj(owned.release(), arg, wildcard.get());
        owned.reset(expr);
        changed = true;
    }
    if (!changed) {
        (void)SetInForce(row, true);
        _knNeedsRebuild = true;
        return letters;
    }
    MathObj statement = NewStatementObj(owned.release());
    InsertBelowAndFold(statement, row);
    return letters;
}

// f applied to the variables named by the letters, in the shape of the dropped application.
MathObj CallOn(MathObj lhs, const std::vector<char>& letters) {
    MathObj call = DupObj(lhs);
    OwnedObj owned(call);
    const ArgSlots args = ArgumentSlots(call);
    for (size_t i = 0; i < args.slots.size() && i < letters.size(); ++i) {
        MathObj old = DetachSubObj(args.holder, args.slots[i]);
        DisposeObj(old);
        SetSubObj(args.holder, args.slots[i], Letter(letters[i]));
    }
    return owned.release();
}

// A function definition f(args) = rhs: an element by the number of arguments, the shape of
// rhs and the graph's dimension.
void DropFunction(MathObj graph, MathObj row, MathObj lhs, MathObj rhs) {
    const size_t n = ArgumentSlots(lhs).slots.size();
    if (n < 1 || n > 3) {
        return;
    }
    const std::vector<char> letters = DefineFunction(row, lhs);
    const bool solid = Solid(graph);
    const int32_t length = VectorLength(rhs);
    const int32_t e = GraphDrawMode(graph);
    OwnedObj f(CallOn(lhs, letters));
    const auto var = [&letters](size_t i) {
        return Letter(letters[i]);
    };
    MathObj elem = nullptr;
    if (n == 1) {
        if (length == 2 || length == 3) {
            const bool wide = length == 2 && !solid;
            elem = NewLineElem(f.release(),
                               RangeOver(var(0), wide ? SYMBOL_LEFT : SYMBOL_WEST,
                                         wide ? SYMBOL_RIGHT : SYMBOL_EAST),
                               e);
        } else if (solid) {
            elem = NewLineElem(NewRowVector3Obj(var(0), f.release(), NewZeroObj()),
                               RangeOver(var(0), SYMBOL_WEST, SYMBOL_EAST), e);
        } else {
            elem = NewLineElem(NewRowVector2Obj(var(0), f.release()),
                               RangeOver(var(0), SYMBOL_LEFT, SYMBOL_RIGHT), e);
        }
    } else if (n == 2 && solid) {
        MathObj first = RangeOver(var(0), SYMBOL_WEST, SYMBOL_EAST);
        MathObj second = RangeOver(var(1), SYMBOL_SOUTH, SYMBOL_NORTH);
        if (length == 2) {
            MathObj extra = NewDeclWithName(' ');
            MathObj ranges =
                NewProduct3Obj(first, second, RangeOver(extra, SYMBOL_SOUTH, SYMBOL_NORTH));
            elem = NewFieldElem(
                NewRowVector3Obj(var(0), var(1), NewZeroObj()),
                NewRowVector3Obj(Component(f.get(), 1), Component(f.get(), 2), NewZeroObj()),
                ranges, e);
        } else if (length == 3) {
            elem = NewDataObj(DupObj(f.get()), first, second, f.release(), e);
        } else {
            elem = NewDataObj(NewRowVector3Obj(var(0), var(1), DupObj(f.get())), first, second,
                              f.release(), e);
        }
    } else if (n == 3 && solid && length == 3) {
        MathObj ranges = NewProduct3Obj(RangeOver(var(0), SYMBOL_WEST, SYMBOL_EAST),
                                        RangeOver(var(1), SYMBOL_SOUTH, SYMBOL_NORTH),
                                        RangeOver(var(2), SYMBOL_SOUTH, SYMBOL_NORTH));
        elem = NewFieldElem(NewRowVector3Obj(var(0), var(1), var(2)), f.release(), ranges, e);
    } else if (n == 2 && !solid && length == 2) {
        MathObj ranges = NewProductObj(RangeOver(var(0), SYMBOL_LEFT, SYMBOL_RIGHT),
                                       RangeOver(var(1), SYMBOL_BOTTOM, SYMBOL_TOP));
        elem = NewFieldElem(NewRowVector2Obj(var(0), var(1)), f.release(), ranges, e);
    } else if (n == 2 && !solid && rhs != nullptr && ObjType(rhs) != OBJ_MATRIX) {
        elem = NewContourElem(NewRowVector2Obj(var(0), var(1)),
                              RangeOver(var(0), SYMBOL_LEFT, SYMBOL_RIGHT),
                              RangeOver(var(1), SYMBOL_BOTTOM, SYMBOL_TOP), f.release(), e);
    }
    if (elem == nullptr) {
        return;
    }
    AddElem(graph, elem);
    Redraw(graph);
}

// Whether every component of the vector evaluates to a number.
bool Numeric(MathObj vector) {
    try {
        for (int32_t i = 0; i < VectorLength(vector); ++i) {
            (void)CalcReal(GetSubObj(vector, FirstSubObjIndex(vector) + i));
        }
    } catch (const QvError&) {
        return false;
    }
    return true;
}

// A vector equation: numbers give a scatter plot, otherwise the number of components and of
// variables of rhs decide.
void DropVector(MathObj graph, MathObj row, MathObj lhs, MathObj rhs) {
    const bool solid = Solid(graph);
    if (Numeric(rhs)) {
        Request(graph, row, WHAT_SCAT, solid ? KIND_THREE_D_SCATTER : KIND_SCATTER);
        return;
    }
    OwnedObj first(FindVarOfClass(rhs, nullptr, nullptr, 0, false));
    OwnedObj second(first != nullptr ? FindVarOfClass(rhs, first.get(), nullptr, 0, false)
                                     : nullptr);
    const int32_t vars = first == nullptr ? 0 : (second == nullptr ? 1 : 2);
    const int32_t e = GraphDrawMode(graph);
    if (VectorLength(rhs) == 3 && solid) {
        if (vars == 1) {
            Request(graph, row, WHAT_LINE, KIND_SPACE_CURVE);
        } else if (vars == 2) {
            AddElem(graph,
                    NewDataObj(DupObj(rhs), RangeOver(first.release(), SYMBOL_WEST, SYMBOL_EAST),
                               RangeOver(second.release(), SYMBOL_SOUTH, SYMBOL_NORTH), DupObj(lhs),
                               e));
            Redraw(graph);
            RefreshNotebook();
        } else {
            Request(graph, row, WHAT_FIELD, KIND_VECTOR_F_3D);
        }
        return;
    }
    if (VectorLength(rhs) != 2) {
        return;
    }
    if (vars == 1) {
        if (!solid) {
            Request(graph, row, WHAT_LINE, KIND_PARAMETRIC);
            return;
        }
        AddElem(graph,
                NewLineElem(NewRowVector3Obj(Component(lhs, 1), Component(lhs, 2), NewZeroObj()),
                            RangeOver(first.release(), SYMBOL_WEST, SYMBOL_EAST), e));
        Redraw(graph);
    } else if (vars == 2) {
        if (!solid) {
            Request(graph, row, WHAT_FIELD, KIND_VECTOR_F);
            return;
        }
        MathObj ranges = NewProductObj(RangeOver(DupObj(first.get()), SYMBOL_WEST, SYMBOL_EAST),
                                       RangeOver(DupObj(second.get()), SYMBOL_SOUTH, SYMBOL_NORTH));
        AddElem(graph,
                NewFieldElem(NewRowVector3Obj(first.release(), second.release(), NewZeroObj()),
                             NewRowVector3Obj(Component(lhs, 1), Component(lhs, 2), NewZeroObj()),
                             ranges, e));
        Redraw(graph);
    }
}

bool IsOperatorExpr(MathObj obj) {
    switch (ObjType(obj)) {
    case OBJ_NTH_ROOT:
    case OBJ_SQRT:
    case OBJ_PRODUCT:
    case OBJ_SUM:
    case OBJ_NEG:
    case OBJ_QUOTIENT:
        return true;
    default:
        return false;
    }
}

bool IsVariable(MathObj obj) {
    if (ObjType(obj) == OBJ_SUBSCRIPT) {
        return IsVariable(GetSubObj(obj, 0));
    }
    return ObjType(obj) == OBJ_VAR || ObjType(obj) == OBJ_NAME;
}

// The counter of generated names runs below this.
constexpr int32_t NAME_COUNTER_LIMIT = 1000000000;
// Elements of the counter already defined are passed over, this many at most.
constexpr int32_t FRESH_NAME_TRIES = 1000;

// Whether a statement or table other than `row` gives v a value other than v, seen from
// `theory`. With `lookUp`, a record not looked up yet is looked up first, which may bring
// the statement found into force, as drawing from that theory would.
bool DefinedIn(MathObj theory, MathObj row, MathObj v, bool lookUp) {
    bool defined = false;
    ClearCurrentTheory();
    SetTheoryImmature(theory);
    try {
        ErrorFrame frame;
        MathObj value = nullptr;
        if (lookUp) {
            value = GetVarDefinition(v, /*mayLookUp=*/true, /*tablesAsNull=*/false);
        }
        MathObj definition = GetVarKnowledge(v).get().definition;
        if (definition != nullptr && definition != KnNotLookedUp() && definition != row) {
            if (!lookUp) {
                value = GetVarDefinition(v, /*mayLookUp=*/false, /*tablesAsNull=*/false);
            }
            defined = value != nullptr && !SameObj(value, v);
        }
    } catch (const QvError&) {
        // A name the theory cannot see has no value in it.
        defined = false;
    }
    ClearCurrentTheory();
    return defined;
}

// Whether a statement or table other than `row` gives v a value other than v: in force in
// `theory`, or the one the graph itself reads for v. Rows just read from a file are in force
// nowhere until something looks their names up, and the graph plots what its own lookup
// finds above it. The graph stays the current theory.
bool DefinedByAnother(MathObj graph, MathObj theory, MathObj row, MathObj v) {
    const bool defined = DefinedIn(theory, row, v, /*lookUp=*/false) ||
                         (graph != theory && DefinedIn(graph, row, v, /*lookUp=*/true));
    SetTheoryImmature(graph);
    return defined;
}

// v_n: an element of v's variable (of its base, for a subscripted v) numbered by the
// notebook's counter of generated names, which grows by one per number taken. A number
// whose element is already defined is passed over, so the new definition displaces none.
MathObj FreshName(MathObj graph, MathObj theory, MathObj v) {
    MathObj base = v;
    while (ObjType(base) == OBJ_SUBSCRIPT) {
        base = GetSubObj(base, 0);
    }
    OwnedObj fresh;
    for (int32_t tries = 0; tries < FRESH_NAME_TRIES; ++tries) {
        int32_t n = DEFAULT_SUBSCRIPT_COUNTER;
        if (_curSettings != nullptr) {
            n = _curSettings->subscriptCounter;
            _curSettings->subscriptCounter = (n + 1) % NAME_COUNTER_LIMIT;
        }
        fresh.reset(NewSubscriptObj(DupObj(base), NewIntObj(n)));
        if (!DefinedByAnother(graph, theory, nullptr, fresh.get())) {
            break;
        }
    }
    return fresh.release();
}

// The dropped definition made again under a fresh name, v_n = rhs, in force one level below
// the dropped row, which folds over it; the row itself stays out of force, so the
// definition v already has is kept. Answers the new statement.
MathObj DefineUnderFreshName(MathObj graph, MathObj row, MathObj lhs, MathObj rhs) {
    MathObj fresh = FreshName(graph, ParentOf(row), lhs);
    MathObj statement = NewStatementObj(NewEqualObj(fresh, DupObj(rhs)));
    InsertBelowAndFold(statement, row);
    return statement;
}

// A variable's definition v = rhs: the variables of rhs decide. When another statement
// already defines v, the graph plots v_n = rhs instead.
void DropDefinition(MathObj graph, MathObj row, MathObj lhs, MathObj rhs) {
    const bool solid = Solid(graph);
    MathObj plotted = row;
    if (rhs != nullptr && DefinedByAnother(graph, ParentOf(row), row, lhs)) {
        plotted = DefineUnderFreshName(graph, row, lhs, rhs);
    }
    MathObj v = GetSubObj(StatementExpr(plotted), 0);
    OwnedObj first(rhs != nullptr ? FindVarOfClass(rhs, lhs, nullptr, 0, false) : nullptr);
    OwnedObj second(first != nullptr ? FindVarOfClass(rhs, lhs, first.get(), 0, false) : nullptr);
    if (second != nullptr) {
        Request(graph, plotted, solid ? WHAT_SURFACE : WHAT_CONTOUR, solid ? 0 : KIND_CONTOUR_2D);
    } else if (solid && first != nullptr) {
        MathObj w = first.release();
        AddElem(graph, NewLineElem(NewRowVector3Obj(DupObj(w), DupObj(v), NewZeroObj()),
                                   RangeOver(w, SYMBOL_WEST, SYMBOL_EAST), GraphDrawMode(graph)));
        (void)SetInForce(plotted, true);
        _knNeedsRebuild = true;
        Redraw(graph);
    } else if (!solid) {
        Request(graph, plotted, WHAT_LINE, 0);
    }
}

} // namespace

void DropExpression(MathObj graph, MathObj row) {
    MathObj expr = StatementExpr(row);
    if (expr == nullptr) {
        return;
    }
    const BoundsOf bounds(graph);
    // The rows this drop adds are one edit for Undo (a graph request records its own).
    UndoReset();
    const bool equation = ObjType(expr) == OBJ_EQUAL && SubObjCount(expr) >= 2;
    MathObj lhs = equation ? GetSubObj(expr, 0) : expr;
    MathObj rhs = equation ? GetSubObj(expr, 1) : nullptr;
    if (lhs == nullptr) {
        return;
    }
    if (equation && ObjType(lhs) == OBJ_APPLY) {
        DropFunction(graph, row, lhs, rhs);
    } else if (equation && VectorLength(rhs) > 0 &&
               (VectorLength(lhs) > 0 || GetClass(lhs) == CLASS_MATRIX)) {
        DropVector(graph, row, lhs, rhs);
    } else if (IsOperatorExpr(lhs)) {
        struct ExpressionsAllowed {
            ExpressionsAllowed() { _implicitOfExpressions = true; }
            ~ExpressionsAllowed() { _implicitOfExpressions = false; }
            ExpressionsAllowed(const ExpressionsAllowed&) = delete;
            ExpressionsAllowed& operator=(const ExpressionsAllowed&) = delete;
            ExpressionsAllowed(ExpressionsAllowed&&) = delete;
            ExpressionsAllowed& operator=(ExpressionsAllowed&&) = delete;
        } allowed;
        Request(graph, row, WHAT_IMPLICIT, KIND_IMPLICIT);
    } else if (equation && IsVariable(lhs)) {
        DropDefinition(graph, row, lhs, rhs);
    } else {
        int32_t what = WHAT_LINE;
        int32_t kind = 0;
        if (GraphKindOf(graph, what, kind)) {
            Request(graph, row, what, kind);
        }
    }
    if (IsLiveObj(row)) {
        UnselectAll();
        SelectObj(row, SEL_WHOLE);
    }
}

} // namespace qv

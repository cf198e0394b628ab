#include "commands/graphing_macros.h"

#include <string>

#include "base/error_codes.h"
#include "commands/manip_macros.h"
#include "display/comment_rows.h"
#include "display/invalidate.h"
#include "gen/rids.h"
#include "graph/bound_symbols.h"
#include "graph/new_graph.h"
#include "graph/plot_kinds.h"
#include "graph/point_marks.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/grab.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/outline.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "x11/alert.h"
#include "x11/process_services.h"

namespace qv {

namespace {

constexpr int32_t GRAPH_HALF_WIDTH = 7;
constexpr int32_t NUMBER_LINE_SAMPLES = 200;
constexpr int32_t SOLUTION_SAMPLES = 500;
constexpr int32_t SAMPLE_RANGE_END = 500;
constexpr int32_t SYSTEM_GRID_DIVISOR = 40;
constexpr int32_t GRID_STEPS_PER_LEVEL = 10;
constexpr int32_t JOIN_STEPS = 6;
constexpr int32_t RED = 0xFF0000;
constexpr int32_t BLUE = 0x0000FF;
constexpr int32_t STEM_WITH = 1;
constexpr int32_t COUNTER_LIMIT = 1000000000;
constexpr char LABEL_KIND = 99;
// The parameter letter of xParse: the evaluator binds only the letters 'a' to 'p'.
constexpr char PARAMETER = 'a';

MathObj Int(int32_t n) {
    return NewIntObj(n);
}

MathObj Copy(MathObj obj) {
    return DupObj(obj);
}

// The relation an entry stands for: a statement's expression when the row is selected.
MathObj RelationOf(MathObj obj) {
    if (obj != nullptr && IsRowObj(obj) &&
        (IsStatementObj(obj) || ObjType(obj) == OBJ_CONCLUSION)) {
        return StatementExpr(obj);
    }
    return obj;
}

bool IsInequality(MathObj obj) {
    if (obj == nullptr || SubObjCount(obj) < 2) {
        return false;
    }
    switch (ObjType(obj)) {
    case OBJ_LESS:
    case OBJ_GREATER:
    case OBJ_LESS_EQUAL:
    case OBJ_GREATER_EQUAL:
        return true;
    default:
        return false;
    }
}

// The notebook's counter of generated names, and raising it by one.
int32_t Counter() {
    return _curSettings != nullptr ? _curSettings->subscriptCounter : 1;
}
void RaiseCounter() {
    if (_curSettings != nullptr) {
        _curSettings->subscriptCounter = (_curSettings->subscriptCounter + 1) % COUNTER_LIMIT;
    }
}

// The selected relation grabbed into a definition with the grab number k; answers the new
// definition (name = relation), which is selected afterwards.
MathObj Grab(ManipFunction grab, int32_t step, int32_t k) {
    _macroState.grabNumber = k;
    ApplyToSelections(grab, step);
    MathObj definition = FirstSelected();
    if (definition == nullptr || ObjType(definition) != OBJ_EQUAL) {
        return nullptr;
    }
    // The graph reads the relation through this definition.
    (void)SetInForce(RowOf(definition), true);
    _knNeedsRebuild = true;
    return definition;
}

MathObj Sub0(MathObj v) {
    return NewSubscriptObj(Copy(v), Int(0));
}

// v = low : high, v owned.
MathObj RangeEq(MathObj v, MathObj low, MathObj high) {
    OwnedObj var(v);
    return NewEqualObj(var.release(), NewRangeObj(low, high));
}

MathObj SymRange(MathObj v, int32_t low, int32_t high) {
    return RangeEq(v, BoundSymbol(low), BoundSymbol(high));
}

// E |_(v = t): the evaluation bar, all owned.
MathObj Bar(MathObj e, MathObj v, MathObj t) {
    OwnedObj expr(e);
    OwnedObj equation(NewEqualObj(v, t));
    MathObj bar = NewNaryObj(OBJ_EVAL_BAR, 2);
    SetSubObj(bar, 0, expr.release());
    SetSubObj(bar, 1, equation.release());
    return bar;
}

// max(a, min(0, b)): where an axis crosses the range of a and b.
MathObj Clamp(int32_t a, int32_t b) {
    MathObj inner = NewFunctionCallObj(MIN_CODE, NewRowVector2Obj(NewZeroObj(), BoundSymbol(b)));
    return NewFunctionCallObj(MAX_CODE, NewRowVector2Obj(BoundSymbol(a), inner));
}

// (right - left) / n and left + ((right - left) / n) * x.
MathObj Width() {
    return NewDiffObj(BoundSymbol(SYMBOL_RIGHT), BoundSymbol(SYMBOL_LEFT));
}
MathObj LeftPlus(MathObj fraction) {
    return NewSumObj(BoundSymbol(SYMBOL_LEFT), fraction);
}

// { value if condition; (?, ?) if 1 > 0 }, both owned.
MathObj WhereHolds(MathObj value, MathObj condition) {
    return NewPiecewise2Obj(value, condition,
                            NewRowVector2Obj(NewPlaceholderObj(), NewPlaceholderObj()),
                            NewBinaryObj(OBJ_GREATER, Int(1), NewZeroObj()));
}

// The text of a variable's name.
std::string NameText(MathObj var) {
    if (var != nullptr && ObjType(var) == OBJ_VAR) {
        return DeclName(getvardef(var));
    }
    return var != nullptr && ObjType(var) == OBJ_NAME ? ObjText(var) : std::string();
}

// Variables of a relation L op R: the first of L - R, and the first of the rest once it is 1.
// False when there is none.
struct VarPair {
    OwnedObj first;
    OwnedObj second;
};
bool RelationVariables(MathObj relation, VarPair& pair) {
    OwnedObj e(Simplify(NewDiffObj(Copy(GetSubObj(relation, 0)), Copy(GetSubObj(relation, 1)))));
    pair.first.reset(FindVarOfClass(e.get(), nullptr, nullptr, 0, false));
    if (pair.first == nullptr) {
        return false;
    }
    OwnedObj rest(Simplify(ReplaceAllObj(e.release(), pair.first.get(), Int(1))));
    pair.second.reset(FindVarOfClass(rest.get(), nullptr, nullptr, 0, false));
    return true;
}

// A pair without its second variable gets (x, y) for a relation in x or y, else (x, p1).
void CompletePair(VarPair& pair) {
    if (pair.second != nullptr) {
        return;
    }
    const std::string name = NameText(pair.first.get());
    if (name == "y") {
        pair.second = std::move(pair.first);
        pair.first.reset(NewNameObj("x"));
    } else if (name == "x") {
        pair.second.reset(NewNameObj("y"));
    } else {
        pair.second = std::move(pair.first);
        pair.first.reset(NewNameObj("x"));
    }
}

// A new graph over -7 : 7 (the y range -1 : 1 for a number line) after the row's group, with
// its folded block comment and bound declarations.
MathObj NewFrame(MathObj after, bool numberLine) {
    const auto range = [](int32_t h) {
        return NewRangeObj(NewNegObj(Int(h)), Int(h));
    };
    MathObj graph = NewGraphObj(range(GRAPH_HALF_WIDTH), range(numberLine ? 1 : GRAPH_HALF_WIDTH));
    {
        OwnedObj owned(graph);
        UseBuiltInPi(graph);
        InsertRowAfterIndented(graph, after);
        (void)owned.release();
    }
    UndoSavePropIns(graph);
    RefreshNotebook();
    DeclareGraphBlock(graph, PLOT_LINEAR);
    _knNeedsRebuild = true;
    RebuildKnowledge(graph);
    return graph;
}

void Append(MathObj graph, MathObj row) {
    AppendRow(row, graph);
    _knNeedsRebuild = true;
}

// The axes of the two running variables: (p1_0, A_y) over p1_0 = left : right and (A_x, p2_0) over
// p2_0 = bottom : top.
void AddAxesOf(MathObj graph, MathObj p1, MathObj p2) {
    const int32_t e = GraphDrawMode(graph);
    Append(graph, NewXElem(NewRowVector2Obj(Sub0(p1), Clamp(SYMBOL_BOTTOM, SYMBOL_TOP)),
                           SymRange(Sub0(p1), SYMBOL_LEFT, SYMBOL_RIGHT), Sub0(p1), e));
    Append(graph, NewXElem(NewRowVector2Obj(Clamp(SYMBOL_LEFT, SYMBOL_RIGHT), Sub0(p2)),
                           SymRange(Sub0(p2), SYMBOL_BOTTOM, SYMBOL_TOP), Sub0(p2), e));
    RefreshNotebook();
}

// The declaration of a name in the graph, made with the kind when nothing visible from the
// graph declares it.
MathObj GraphName(MathObj graph, const char* name, int32_t kind) {
    MathObj decl = FindDecl(graph, name);
    return decl != nullptr ? decl : DeclareVar(name, kind, graph);
}

// xParse(`x) = left + ((right - left) / n) * `x in the graph; answers xParse(xN).
struct Samples {
    MathObj xParse = nullptr;
    MathObj xN = nullptr;
};
Samples AddSampleFunction(MathObj graph, int32_t n) {
    Samples s;
    s.xParse = GraphName(graph, "xParse", CLASS_FUNCTION);
    MathObj lhs = NewApplyObj(NewVarObj(s.xParse), NewWildcardObj(PARAMETER));
    MathObj rhs =
        LeftPlus(NewProductObj(NewQuotientObj(Width(), Int(n)), NewWildcardObj(PARAMETER)));
    MathObj statement = NewStatementObj(NewEqualObj(lhs, rhs));
    Blk(statement).flags |= OBJ_COLLAPSED;
    Append(graph, statement);
    (void)SetInForce(statement, true);
    RebuildKnowledge(graph);
    s.xN = GraphName(graph, "xN", CLASS_VARIABLE);
    return s;
}

MathObj ParseAt(const Samples& s, MathObj at) {
    return NewApplyObj(NewVarObj(s.xParse), at);
}

void SetMarkers(MathObj set, int32_t style) {
    SetOptionValue(ElemOptionsOf(set)->popups[OPT_MARKER], rid_MarkerTypeMenu, style);
}

void SetColour(MathObj elem, int32_t rgb) {
    SetColourOption(ElemOptionsOf(elem)->colour, rgb);
}

// Moves the grabbed row's group under the target row, one level deeper.
void MoveUnder(MathObj grabbed, MathObj target) {
    MathObj parent = ParentOf(grabbed);
    if (parent == nullptr || parent != ParentOf(target)) {
        return;
    }
    MoveRows(parent, IndexInParent(grabbed), IndexInParent(target), false, /*asChild=*/true, false);
    RefreshNotebook();
}

void Fold(MathObj graph) {
    Blk(graph).flags |= OBJ_COLLAPSED;
    InvalObj(graph);
    SetNotebookChanged();
    RefreshNotebook();
}

// The grid of the points (p1_0, p2_0) where W holds; its lines run along p1_0 over
// left : right, or with `alongSecond` along p2_0 over bottom : top.
MathObj PointGrid(MathObj w, MathObj p1, MathObj p2, bool alongSecond, int32_t divisor) {
    MathObj value = WhereHolds(NewRowVector2Obj(Sub0(p1), Sub0(p2)), w);
    MathObj first = SymRange(Sub0(p1), SYMBOL_LEFT, SYMBOL_RIGHT);
    MathObj second = SymRange(Sub0(p2), SYMBOL_BOTTOM, SYMBOL_TOP);
    MathObj spacing = NewQuotientObj(Width(), Int(divisor));
    return alongSecond ? NewRElem(value, second, first, spacing)
                       : NewRElem(value, first, second, spacing);
}

// (G |_(p1 = p1_0)) |_(p2 = p2_0).
MathObj Holds(MathObj g, MathObj p1, MathObj p2) {
    return Bar(Bar(Copy(g), Copy(p1), Sub0(p1)), Copy(p2), Sub0(p2));
}

// The selected inequality grabbed as a definition of its own; source is the row it came
// from. Null after an alert (no inequality selected) or a grab that made nothing.
MathObj GrabSelectedInequality(MathObj& source) {
    MathObj selected = RelationOf(FirstSelected());
    if (!IsInequality(selected)) {
        (void)xInfoAlert(NotGood1DFormError);
        return nullptr;
    }
    source = RowOf(selected);
    const int32_t k = Counter();
    RaiseCounter();
    return Grab(GrabExpression, STEP_GRAB_EXPRESSION, k);
}

} // namespace

void GraphInequality1() {
    MathObj source = nullptr;
    MathObj definition = GrabSelectedInequality(source);
    if (definition == nullptr) {
        return;
    }
    MathObj grabbed = RowOf(definition);
    MathObj relation = GetSubObj(definition, 1);
    OwnedObj a(FindVarOfClass(GetSubObj(relation, 0), nullptr, nullptr, 0, false));
    OwnedObj b(FindVarOfClass(GetSubObj(relation, 1), nullptr, nullptr, 0, false));
    if (a == nullptr || (b != nullptr && !SameObj(a.get(), b.get()))) {
        (void)xInfoAlert(NotGood1DFormError);
        return;
    }
    MathObj graph = NewFrame(source, true);
    const BoundsOf bounds(graph);
    const int32_t e = GraphDrawMode(graph);
    Append(graph, NewXElem(NewRowVector2Obj(Sub0(a.get()), NewZeroObj()),
                           SymRange(Sub0(a.get()), SYMBOL_LEFT, SYMBOL_RIGHT), Sub0(a.get()), e));
    const Samples s = AddSampleFunction(graph, NUMBER_LINE_SAMPLES);
    MathObj held = Bar(Copy(GetSubObj(definition, 0)), Copy(a.get()), ParseAt(s, NewVarObj(s.xN)));
    MathObj set = NewPointSetObj(
        WhereHolds(NewRowVector2Obj(ParseAt(s, NewVarObj(s.xN)), NewZeroObj()), held),
        RangeEq(NewVarObj(s.xN), NewZeroObj(), Int(SAMPLE_RANGE_END)), Int(4), e);
    SetMarkers(set, MARKER_BLOCK);
    Append(graph, set);
    RebuildKnowledge(graph);
    RefreshNotebook();
    const bool justBefore = IndexInParent(grabbed) + 1 == IndexInParent(graph);
    MathObj target = justBefore ? graph : GetSubObj(ParentOf(graph), IndexInParent(graph) - 1);
    MoveUnder(grabbed, target);
    Fold(graph);
}

void GraphInequality2() {
    MathObj source = nullptr;
    MathObj definition = GrabSelectedInequality(source);
    if (definition == nullptr) {
        return;
    }
    MathObj grabbed = RowOf(definition);
    VarPair pair;
    if (!RelationVariables(GetSubObj(definition, 1), pair)) {
        (void)xInfoAlert(NotGood1DFormError);
        return;
    }
    CompletePair(pair);
    xCheckAbort();
    MathObj graph = NewFrame(source, false);
    const BoundsOf bounds(graph);
    AddAxesOf(graph, pair.first.get(), pair.second.get());
    const int32_t s = GraphDrawMode(graph);
    MathObj grid = PointGrid(Holds(GetSubObj(definition, 0), pair.first.get(), pair.second.get()),
                             pair.first.get(), pair.second.get(), false, GRID_STEPS_PER_LEVEL * s);
    SetColour(grid, RED);
    Append(graph, grid);
    RebuildKnowledge(graph);
    RefreshNotebook();
    MoveUnder(grabbed, graph);
    Fold(graph);
}

void GraphInequalities() {
    if (CurrentSelList() == nullptr || !IsInequality(RelationOf(CurrentSelList()[0].obj)) ||
        !IsInequality(RelationOf(CurrentSelList()[1].obj))) {
        (void)xInfoAlert(NotGoodSys2DFormError);
        return;
    }
    MathObj second = RelationOf(CurrentSelList()[1].obj);
    RaiseCounter();
    const int32_t k = Counter();
    RaiseCounter();
    Unselect(CurrentSelList()[1].obj);
    MathObj first = Grab(GrabExpression, STEP_GRAB_EXPRESSION, k);
    if (first == nullptr || !IsLiveObj(second)) {
        return;
    }
    MathObj r1 = RowOf(first);
    UnselectAll();
    SelectObj(second, SEL_WHOLE);
    MathObj next = Grab(GrabNextExpression, STEP_GRAB_EXPRESSION_NEXT, k);
    if (next == nullptr || !IsLiveObj(first)) {
        return;
    }
    MathObj r2 = RowOf(next);
    VarPair p;
    VarPair q;
    if (!RelationVariables(GetSubObj(first, 1), p) || !RelationVariables(GetSubObj(next, 1), q)) {
        (void)xInfoAlert(NotGood1DFormError);
        return;
    }
    // A relation of one variable has no second one to differ by.
    const bool secondAgrees =
        p.second == nullptr || q.second == nullptr || SameObj(p.second.get(), q.second.get());
    if (!SameObj(p.first.get(), q.first.get()) && !secondAgrees) {
        (void)xInfoAlert(NotGoodSys2DFormError);
        return;
    }
    CompletePair(p);
    CompletePair(q);
    MathObj graph = NewFrame(r2, false);
    const BoundsOf bounds(graph);
    if (Blk(graph).indent > 0) {
        Blk(graph).indent = static_cast<uint8_t>(Blk(graph).indent - 1);
    }
    AddAxesOf(graph, p.first.get(), p.second.get());
    MathObj grid1 = PointGrid(Holds(GetSubObj(first, 0), p.first.get(), p.second.get()),
                              p.first.get(), p.second.get(), false, SYSTEM_GRID_DIVISOR);
    SetColour(grid1, RED);
    Append(graph, grid1);
    RefreshNotebook();
    // Each grid runs over its own relation's variables, so that the second one is drawn
    // also when only the first variables agree.
    MathObj grid2 = PointGrid(Holds(GetSubObj(next, 0), q.first.get(), q.second.get()),
                              q.first.get(), q.second.get(), true, SYSTEM_GRID_DIVISOR);
    SetColour(grid2, BLUE);
    Append(graph, grid2);
    RebuildKnowledge(graph);
    RefreshNotebook();
    MoveUnder(r1, graph);
    MoveUnder(r2, graph);
    Fold(graph);
}

void GraphSolutions() {
    MathObj equation = RelationOf(FirstSelected());
    if (equation == nullptr || ObjType(equation) != OBJ_EQUAL || SubObjCount(equation) < 2) {
        (void)xInfoAlert(NoMatchGrSolFormError);
        return;
    }
    OwnedObj v(FindVarOfClass(GetSubObj(equation, 0), nullptr, nullptr, 0, false));
    if (v == nullptr) {
        (void)xInfoAlert(NoMatchGrSolFormError);
        return;
    }
    RaiseCounter();
    const int32_t k = Counter();
    MathObj left = Grab(GrabLHS, STEP_GRAB_LHS, k);
    if (left == nullptr || !IsLiveObj(equation)) {
        return;
    }
    UnselectAll();
    SelectObj(equation, SEL_WHOLE);
    MathObj right = Grab(GrabRHS, STEP_GRAB_RHS, k);
    if (right == nullptr || !IsLiveObj(left)) {
        return;
    }
    RaiseCounter();
    RefreshNotebook();
    xCheckAbort();
    OwnedObj yk(Copy(GetSubObj(left, 0)));
    OwnedObj yk1(Copy(GetSubObj(right, 0)));
    // A linear graph of both sides against the equation's variable, the left one red.
    MathObj graph = NewFrame(RowOf(right), false);
    const BoundsOf bounds(graph);
    {
        OwnedObj y(NewNameObj("y"));
        AddAxes(graph, PLOT_LINEAR, v.get(), y.get(), nullptr);
        AddGrids(graph, PLOT_LINEAR, v.get(), y.get(), nullptr);
    }
    const int32_t e = GraphDrawMode(graph);
    MathObj rightCurve = NewLineElem(NewRowVector2Obj(Copy(v.get()), Copy(yk1.get())),
                                     SymRange(Copy(v.get()), SYMBOL_LEFT, SYMBOL_RIGHT), e);
    Append(graph, rightCurve);
    MathObj leftCurve = ReplaceAllObj(DupObj(rightCurve), yk1.get(), yk.get());
    SetColour(leftCurve, RED);
    Append(graph, leftCurve);
    UnselectAll();
    SelectObj(left, SEL_WHOLE);
    const Samples s = AddSampleFunction(graph, SOLUTION_SAMPLES);
    const auto p = [&s] {
        return ParseAt(s, NewVarObj(s.xN));
    };
    const auto pNext = [&s] {
        return ParseAt(s, NewSumObj(NewVarObj(s.xN), Int(1)));
    };
    const auto side = [&v](MathObj y, MathObj at) {
        return Bar(Copy(y), Copy(v.get()), at);
    };
    const auto b = [&] {
        return side(yk.get(), p());
    };
    const auto c = [&] {
        return side(yk1.get(), p());
    };
    const auto d = [&] {
        return side(yk.get(), pNext());
    };
    const auto eNext = [&] {
        return side(yk1.get(), pNext());
    };
    const auto both = [](MathObj x, MathObj y) {
        return NewProductObj(x, y);
    };
    const auto falling = [&] {
        return both(NewBinaryObj(OBJ_GREATER_EQUAL, NewDiffObj(b(), c()), NewZeroObj()),
                    NewBinaryObj(OBJ_LESS_EQUAL, NewDiffObj(d(), eNext()), NewZeroObj()));
    };
    const auto rising = [&] {
        return both(NewBinaryObj(OBJ_LESS_EQUAL, NewDiffObj(b(), c()), NewZeroObj()),
                    NewBinaryObj(OBJ_GREATER_EQUAL, NewDiffObj(d(), eNext()), NewZeroObj()));
    };
    const auto where = [&](const auto& point) {
        return NewPiecewise3Obj(point(), falling(), point(), rising(),
                                NewRowVector2Obj(NewPlaceholderObj(), NewPlaceholderObj()),
                                NewBinaryObj(OBJ_GREATER, Int(1), NewZeroObj()));
    };
    const auto samples = [&s] {
        return RangeEq(NewVarObj(s.xN), NewZeroObj(), Int(SAMPLE_RANGE_END));
    };
    const auto addSet = [&](MathObj point, MathObj ranges, int32_t size, int32_t style) {
        MathObj set = NewPointSetObj(point, ranges, Int(size), e);
        SetMarkers(set, style);
        Append(graph, set);
        RebuildKnowledge(graph);
    };
    const auto ay = [] {
        return Clamp(SYMBOL_BOTTOM, SYMBOL_TOP);
    };
    addSet(where([&] { return NewRowVector2Obj(p(), b()); }), samples(), 8, MARKER_OCTAGON);
    addSet(where([&] { return NewRowVector2Obj(p(), ay()); }), samples(), 6, MARKER_OCTAGON);
    MathObj xK = GraphName(graph, "xK", CLASS_VARIABLE);
    addSet(where([&] {
               MathObj step = NewQuotientObj(NewDiffObj(b(), ay()), Int(JOIN_STEPS));
               return NewRowVector2Obj(p(), NewSumObj(ay(), NewProductObj(step, NewVarObj(xK))));
           }),
           NewProductObj(samples(), RangeEq(NewVarObj(xK), NewZeroObj(), Int(JOIN_STEPS))), 3,
           MARKER_BLOCK);
    // The two tags, each naming its side next to its curve.
    const auto at = [](int32_t n, int32_t parts) {
        return LeftPlus(NewQuotientObj(NewProductObj(Int(n), Width()), Int(parts)));
    };
    const auto addTag = [&](MathObj y, MathObj anchor, int32_t n, int32_t parts) {
        MathObj stemEnd = NewRowVector2Obj(at(n, parts), side(y, at(n, parts)));
        MathObj tag = NewYElem(anchor, stemEnd, e);
        SetOptionValue(ElemOptionsOf(tag)->popups[OPT_STEM], rid_TagStemMenu, STEM_WITH);
        Append(graph, tag);
        const std::string name =
            NameText(GetSubObj(y, 0)) + "_" + std::to_string(IntObjValue(GetSubObj(y, 1)));
        MathObj label = NewTextComment(name, 0, LABEL_KIND);
        Append(graph, label);
        Blk(label).indent = 1;
    };
    addTag(yk.get(), NewRowVector2Obj(at(1, 8), BoundSymbol(SYMBOL_TOP)), 1, 4);
    addTag(yk1.get(), NewRowVector2Obj(at(7, 8), BoundSymbol(SYMBOL_BOTTOM)), 3, 4);
    RebuildKnowledge(graph);
    InvalObj(graph);
    SetNotebookChanged();
    RefreshNotebook();
}

} // namespace qv

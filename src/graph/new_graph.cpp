#include "graph/new_graph.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/string_resources.h"
#include "display/comment_rows.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "gen/rids.h"
#include "graph/element_builders.h"
#include "graph/graph_geometry.h"
#include "graph/graph_ranges.h"
#include "graph/graph_rows.h"
#include "graph/graph_vars.h"
#include "graph/new_rows_record.h"
#include "graph/plot_kinds.h"
#include "graph/recompute.h"
#include "math/current_notebook.h"
#include "math/declarations.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/theory_scope.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/comment_rows.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"

namespace qv {
namespace {

constexpr int32_t FIRST_CODE = 30465;
constexpr int32_t GRAPH_2D_CODE = 30465;
constexpr int32_t GRAPH_3D_CODE = 30466;
constexpr int32_t CURVE_CODE = 30467;
constexpr int32_t SURFACE_CODE = 30468;
constexpr int32_t POINT_SET_CODE = 30469;
constexpr int32_t CONTOUR_CODE = 30470;
constexpr int32_t FIELD_CODE = 30471;
constexpr int32_t GRID_CODE = 30472;
constexpr int32_t AXIS_CODE = 30473;
constexpr int32_t TAG_CODE = 30474;
// The block comment's text is at most this long.
constexpr size_t BLOCK_TEXT_LIMIT = 31;
constexpr char TAG_TEXT_KIND = 99;
constexpr int32_t SIDE_OTHER = 2;

MathObj Sym(int32_t code) {
    return SpecialSymbolObj(code);
}

MathObj CopyOrPlaceholder(MathObj obj) {
    return obj != nullptr ? DupObj(obj) : NewPlaceholderObj();
}

// Points are row vectors.
MathObj Pair(MathObj a, MathObj b) {
    return NewRowVector2Obj(a, b);
}

MathObj Triple(MathObj a, MathObj b, MathObj c) {
    return NewRowVector3Obj(a, b, c);
}

// v = a : b over two bound symbols.
MathObj RangeEquation(MathObj v, int32_t low, int32_t high) {
    OwnedObj var(v);
    return NewEqualObj(var.release(), NewRangeObj(Sym(low), Sym(high)));
}

MathObj Call(int32_t code, MathObj x) {
    return NewFunctionCallObj(code, x);
}

// Where an axis crosses the others: the bound symbol a, or through zero when the notebook
// asks for it: max(a, min(0, b)).
MathObj AxisPos(int32_t a, int32_t b) {
    const bool throughZero = _curSettings != nullptr && _curSettings->graphSymbols != 0;
    if (!throughZero) {
        return Sym(a);
    }
    MathObj inner = NewFunctionCallObj(MIN_CODE, Pair(NewZeroObj(), Sym(b)));
    return NewFunctionCallObj(MAX_CODE, Pair(Sym(a), inner));
}

// Axes and grid families go with the graph's declarations, under its block comment.
void AppendTo(MathObj graph, MathObj row) {
    OwnedObj owned(row);
    (void)InsertDecl(row, graph);
    (void)owned.release();
}

// The anchor of a new row: the third selection entry, else the second, else the first.
MathObj Anchor() {
    if (CurrentSelList() == nullptr) {
        return nullptr;
    }
    for (int32_t i = 2; i >= 0; --i) {
        bool present = true;
        for (int32_t j = 0; j <= i; ++j) {
            present = present && CurrentSelList()[j].obj != nullptr;
        }
        if (present) {
            return CurrentSelList()[i].obj;
        }
    }
    return nullptr;
}

// A graph over -3 : 3 with its block, axes and grids over x, y (and z), inserted after the
// anchor.
MathObj NewCommandGraph(bool solid, MathObj anchor) {
    const auto range = [] {
        return NewRangeObj(NewNegObj(NewThreeObj()), NewThreeObj());
    };
    MathObj graph =
        solid ? NewGraph3DObj(range(), range(), range()) : NewGraphObj(range(), range());
    {
        OwnedObj owned(graph);
        // Before the graph is in the notebook: naming pi rebuilds knowledge, which would ask
        // about the graph's own pi names.
        UseBuiltInPi(graph);
        InsertRowAfter(graph, anchor);
        (void)owned.release();
    }
    const int32_t kind = solid ? PLOT_ILLUM_3D : PLOT_LINEAR;
    // The axes and grids name the graph's own bounds: the graph must be the current theory
    // when they are made, or the bounds are looked up (and declared afresh) at the root,
    // where a second graph then meets them twice.
    _knNeedsRebuild = true;
    RebuildKnowledge(CurrentNotebook()->root);
    RebuildKnowledge(graph);
    SetTheoryImmature(graph);
    DeclareGraphBlock(graph, kind);
    FlushKnowledge();
    SetTheoryImmature(graph);
    OwnedObj x(NewNameObj("x"));
    OwnedObj y(NewNameObj("y"));
    OwnedObj z(NewNameObj("z"));
    AddAxes(graph, kind, x.get(), y.get(), z.get());
    AddGrids(graph, kind, x.get(), y.get(), z.get());
    return graph;
}

MathObj NewCommandElem(int32_t code) {
    const int32_t e = NEW_GRAPH_EXPONENT;
    switch (code) {
    case CURVE_CODE:
        return NewLineElem(nullptr, nullptr, e);
    case SURFACE_CODE:
        return NewDataObj(nullptr, nullptr, nullptr, nullptr, e);
    case POINT_SET_CODE:
        return NewPointSetObj(nullptr, nullptr, nullptr, e);
    case CONTOUR_CODE:
        return NewContourElem(nullptr, nullptr, nullptr, nullptr, e);
    case FIELD_CODE:
        return NewFieldElem(nullptr, nullptr, nullptr, e);
    case GRID_CODE:
        return NewRElem(nullptr, nullptr, nullptr, nullptr);
    case AXIS_CODE:
        return NewXElem(nullptr, nullptr, nullptr, e);
    default:
        return NewYElem(nullptr, nullptr, e);
    }
}

// Into the anchor's graph when it is in one, else after the anchor.
void PlaceElem(MathObj row, MathObj anchor) {
    OwnedObj owned(row);
    MathObj holder = anchor != nullptr ? RowOf(anchor) : nullptr;
    MathObj graph = holder != nullptr && IsGraphObj(holder) ? holder : nullptr;
    if (graph == nullptr && holder != nullptr) {
        graph = GraphOf(ParentOf(holder));
    }
    if (graph != nullptr) {
        AppendRow(owned.release(), graph);
        return;
    }
    InsertRowAfter(owned.release(), anchor);
}

} // namespace

void DeclareGraphBlock(MathObj graph, int32_t kind) {
    const char* text = xGetResString(rid_GraphBuildBlockString);
    std::string block = text != nullptr ? text : "";
    if (block.size() > BLOCK_TEXT_LIMIT) {
        block.resize(BLOCK_TEXT_LIMIT);
    }
    MathObj comment = NewTextComment(block, 0, ORDINARY_COMMENT);
    Blk(comment).flags |= OBJ_COLLAPSED;
    InsertSubObj(graph, FirstProp(graph), comment);
    Blk(comment).indent = 0;
    if ((kind & PLOT_KIND_POLAR) != 0) {
        DeclareSpecialSymbol(graph, SYMBOL_RADIUS);
    }
    const bool solid = ObjType(graph) == OBJ_GRAPH_3D;
    DeclareSpecialSymbol(graph, SYMBOL_TOP);
    DeclareSpecialSymbol(graph, SYMBOL_BOTTOM);
    DeclareSpecialSymbol(graph, solid ? SYMBOL_NORTH : SYMBOL_RIGHT);
    DeclareSpecialSymbol(graph, solid ? SYMBOL_SOUTH : SYMBOL_LEFT);
    if (solid) {
        DeclareSpecialSymbol(graph, SYMBOL_EAST);
        DeclareSpecialSymbol(graph, SYMBOL_WEST);
    }
}

void AddAxes(MathObj graph, int32_t kind, MathObj x, MathObj y, MathObj z) {
    const int32_t e = GraphDrawMode(graph);
    if ((kind & PLOT_KIND_3D) != 0) {
        AppendTo(graph, NewXElem(Triple(CopyOrPlaceholder(x), AxisPos(SYMBOL_SOUTH, SYMBOL_NORTH),
                                        AxisPos(SYMBOL_BOTTOM, SYMBOL_TOP)),
                                 RangeEquation(CopyOrPlaceholder(x), SYMBOL_WEST, SYMBOL_EAST),
                                 CopyOrPlaceholder(x), e));
        AppendTo(graph, NewXElem(Triple(AxisPos(SYMBOL_WEST, SYMBOL_EAST), CopyOrPlaceholder(y),
                                        AxisPos(SYMBOL_BOTTOM, SYMBOL_TOP)),
                                 RangeEquation(CopyOrPlaceholder(y), SYMBOL_SOUTH, SYMBOL_NORTH),
                                 CopyOrPlaceholder(y), e));
        AppendTo(graph, NewXElem(Triple(AxisPos(SYMBOL_WEST, SYMBOL_EAST),
                                        AxisPos(SYMBOL_SOUTH, SYMBOL_NORTH), CopyOrPlaceholder(z)),
                                 RangeEquation(CopyOrPlaceholder(z), SYMBOL_BOTTOM, SYMBOL_TOP),
                                 CopyOrPlaceholder(z), e));
        return;
    }
    // Log axes take the logarithm of their variable, and the y axis comes first.
    const auto axisVar = [](MathObj v, bool log) {
        return log ? Call(LOG10_CODE, CopyOrPlaceholder(v)) : CopyOrPlaceholder(v);
    };
    const bool logX = (kind & PLOT_KIND_LOG_FIRST) != 0;
    const bool logY = (kind & PLOT_KIND_LOG_SECOND) != 0;
    MathObj xAxis = NewXElem(Pair(axisVar(x, logX), AxisPos(SYMBOL_BOTTOM, SYMBOL_TOP)),
                             RangeEquation(axisVar(x, logX), SYMBOL_LEFT, SYMBOL_RIGHT),
                             CopyOrPlaceholder(x), e);
    OwnedObj ownedX(xAxis);
    MathObj yAxis = NewXElem(Pair(AxisPos(SYMBOL_LEFT, SYMBOL_RIGHT), axisVar(y, logY)),
                             RangeEquation(axisVar(y, logY), SYMBOL_BOTTOM, SYMBOL_TOP),
                             CopyOrPlaceholder(y), e);
    SetOptionValue(ElemOptionsOf(yAxis)->popups[OPT_SIDE], rid_SidesMenu, SIDE_OTHER);
    if (logX || logY) {
        AppendTo(graph, yAxis);
        AppendTo(graph, ownedX.release());
    } else {
        AppendTo(graph, ownedX.release());
        AppendTo(graph, yAxis);
    }
}

void AddGrids(MathObj graph, int32_t kind, MathObj x, MathObj y, MathObj z) {
    (void)z;
    if ((kind & PLOT_KIND_3D) != 0) {
        AppendTo(graph,
                 NewRElem(Triple(CopyOrPlaceholder(x), CopyOrPlaceholder(y), Sym(SYMBOL_BOTTOM)),
                          RangeEquation(CopyOrPlaceholder(x), SYMBOL_WEST, SYMBOL_EAST),
                          RangeEquation(CopyOrPlaceholder(y), SYMBOL_SOUTH, SYMBOL_NORTH),
                          NewZeroObj()));
        AppendTo(graph,
                 NewRElem(Triple(CopyOrPlaceholder(x), CopyOrPlaceholder(y), Sym(SYMBOL_BOTTOM)),
                          RangeEquation(CopyOrPlaceholder(y), SYMBOL_SOUTH, SYMBOL_NORTH),
                          RangeEquation(CopyOrPlaceholder(x), SYMBOL_WEST, SYMBOL_EAST),
                          NewZeroObj()));
        return;
    }
    const auto logOf = [](MathObj v, bool log) {
        return log ? Call(LOG10_CODE, CopyOrPlaceholder(v)) : CopyOrPlaceholder(v);
    };
    const bool logX = (kind & PLOT_KIND_LOG_FIRST) != 0;
    const bool logY = (kind & PLOT_KIND_LOG_SECOND) != 0;
    // Horizontal lines across the family of y values, then vertical ones.
    AppendTo(graph,
             NewRElem(Pair(CopyOrPlaceholder(x), logOf(y, logY)),
                      RangeEquation(CopyOrPlaceholder(x), SYMBOL_LEFT, SYMBOL_RIGHT),
                      RangeEquation(logOf(y, logY), SYMBOL_BOTTOM, SYMBOL_TOP), NewZeroObj()));
    AppendTo(graph,
             NewRElem(Pair(logOf(x, logX), CopyOrPlaceholder(y)),
                      RangeEquation(CopyOrPlaceholder(y), SYMBOL_BOTTOM, SYMBOL_TOP),
                      RangeEquation(logOf(x, logX), SYMBOL_LEFT, SYMBOL_RIGHT), NewZeroObj()));
}

namespace {

// Colours of the n-th curve or field of a graph, in turn.
constexpr std::array<int32_t, 10> COLOUR_CYCLE = {0x000000, 0xFF0000, 0x0000FF, 0x00FF00, 0xFF8000,
                                                  0x9900FF, 0x804000, 0x00FFFF, 0xFFAA55, 0xFFFF00};
constexpr int32_t LINE_STYLES = 4;
constexpr int32_t MARKER_CYCLE = 5;
constexpr int32_t OPTICAL_CYCLE = 3;
constexpr int32_t OPTICAL_FIRST = 4;

struct RoleCounts {
    int32_t axes = 2;
    int32_t independents = 1;
    int32_t dependents = 1;
};

RoleCounts CountsFor(int32_t what, int32_t kind) {
    RoleCounts c;
    c.axes = Is3DKind(kind) ? 3 : 2;
    switch (what) {
    case WHAT_GRAPH:
        if ((kind & KIND_CLASS_MASK) == KIND_CLASS_TWO_INDEPENDENTS) {
            c.independents = 2;
        }
        if (kind == KIND_COMPLEX_3D) {
            c.independents = 2;
            c.dependents = 2;
        } else if (kind == KIND_PARAMETRIC) {
            c.dependents = 2;
        } else if (kind == KIND_SPACE_CURVE) {
            c.dependents = 3;
        } else if (kind == KIND_PARAM_SURF) {
            c.independents = 2;
            c.dependents = 3;
        } else if (kind == KIND_VECTOR_F_3D) {
            c.independents = 3;
        } else if (IsScatterKind(kind)) {
            c.dependents = c.axes;
        } else if (kind == KIND_IMPLICIT) {
            c.dependents = 0;
            c.independents = 2;
        }
        break;
    case WHAT_LINE:
        if (kind == KIND_SPACE_CURVE) {
            c.dependents = 3;
        } else if (kind == KIND_PARAMETRIC) {
            c.dependents = 2;
        } else if (Is3DKind(kind)) {
            c.dependents = 2;
        }
        break;
    case WHAT_SURFACE:
    case WHAT_CONTOUR:
        c.independents = 2;
        break;
    case WHAT_IMPLICIT:
        c.dependents = 0;
        c.independents = 2;
        break;
    case WHAT_FIELD:
        if (kind == KIND_VECTOR_F) {
            c.independents = 2;
        } else if (kind == KIND_VECTOR_F_3D) {
            c.independents = 3;
        }
        break;
    default:
        c.independents = 0;
        c.dependents = 0;
        break;
    }
    return c;
}

MathObj LastRow(MathObj graph) {
    const int32_t n = SubObjCount(graph);
    return n > FirstProp(graph) ? GetSubObj(graph, n - 1) : nullptr;
}

// The highlight comes back however the request ends.
class HighlightHidden {
public:
    HighlightHidden() { ShowSelection(false); }
    ~HighlightHidden() {
        ClearCurrentTheory();
        ShowSelection(true);
    }
    HighlightHidden(const HighlightHidden&) = delete;
    HighlightHidden& operator=(const HighlightHidden&) = delete;
    HighlightHidden(HighlightHidden&&) = delete;
    HighlightHidden& operator=(HighlightHidden&&) = delete;
};

// The chosen variables live for one request.
class RolesForgotten {
public:
    RolesForgotten() = default;
    ~RolesForgotten() { ForgetGraphVariables(); }
    RolesForgotten(const RolesForgotten&) = delete;
    RolesForgotten& operator=(const RolesForgotten&) = delete;
    RolesForgotten(RolesForgotten&&) = delete;
    RolesForgotten& operator=(RolesForgotten&&) = delete;
};

// A statement or value table outside graphs among the selected rows: the rows a new graph
// plots.
bool StatementSelected() {
    for (const SelRec& entry : CurrentSelection()) {
        MathObj row = RowOf(entry.obj);
        const bool plotted =
            row != nullptr && (IsStatementObj(row) || ObjType(row) == OBJ_VALUE_TABLE);
        if (plotted && GraphOf(ParentOf(row)) == nullptr) {
            return true;
        }
    }
    return false;
}

void MakeStatementsWorking() {
    // A selected expression that is no equation (x^2 typed alone) defines nothing to plot:
    // the command stops before it makes a graph that could only say a variable has no value.
    for (const SelRec& entry : CurrentSelection()) {
        MathObj row = RowOf(entry.obj);
        if (row != nullptr && IsStatementObj(row) && StatementExpr(row) != nullptr &&
            !IsRelationType(StatementExpr(row))) {
            ThrowErrorObj(BadDefTypeError, row);
        }
    }
    for (int32_t s = 0;
         CurrentSelList() != nullptr && s < MAX_SELECTIONS && CurrentSelList()[s].obj != nullptr;
         ++s) {
        MathObj row = RowOf(CurrentSelList()[s].obj);
        if (row != nullptr && (IsStatementObj(row) || ObjType(row) == OBJ_VALUE_TABLE)) {
            (void)SetStatementWorkingForUndo(row, true, true);
        }
    }
}

// The command's record starts before the plotted rows (`plotted`: the selected ones) become
// working statements, so that Undo gives them back as they were.
void StartGraphRecord(bool plotted) {
    UndoReset();
    if (plotted) {
        MakeStatementsWorking();
    }
}

MathObj MakeGraph(int32_t kind) {
    const auto range = [] {
        return NewRangeObj(NewNegObj(NewThreeObj()), NewThreeObj());
    };
    MathObj graph =
        Is3DKind(kind) ? NewGraph3DObj(range(), range(), range()) : NewGraphObj(range(), range());
    if (kind == KIND_VECTOR_F || kind == KIND_PARAMETRIC || kind == KIND_POLAR) {
        oZone frame = GraphFrame(graph);
        frame.right = frame.left + NEW_SQUARE_GRAPH_SCALES * FRAME_UNITS_PER_SCALE;
        frame.bottom = frame.top + NEW_SQUARE_GRAPH_SCALES * FRAME_UNITS_PER_SCALE;
        SetGraphFrame(graph, frame);
    }
    OwnedObj owned(graph);
    // The record the command started also holds the pi the graph may declare.
    UseBuiltInPi(graph);
    InsertRowAfterIndented(graph, Anchor());
    (void)owned.release();
    UndoSavePropIns(graph);
    _knNeedsRebuild = true;
    return graph;
}

// The range slots follow the chosen axis variables.
void SetRangesFromVariables(MathObj graph) {
    const int32_t first = GraphSettingsIndex(graph);
    const int32_t axes = ObjType(graph) == OBJ_GRAPH_3D ? 3 : 2;
    for (int32_t a = 0; a < axes; ++a) {
        MathObj slot = GetSubObj(graph, first + a);
        ReplaceInParent(slot, RangeForVariable(RoleVar(_graphRoles.axes, a)));
    }
}

void BlankRanges(MathObj graph) {
    const int32_t first = GraphSettingsIndex(graph);
    const int32_t axes = ObjType(graph) == OBJ_GRAPH_3D ? 3 : 2;
    for (int32_t a = 0; a < axes; ++a) {
        ReplaceInParent(GetSubObj(graph, first + a), NewPlaceholderObj());
    }
}

void StyleNewCurve(MathObj graph) {
    MathObj last = LastRow(graph);
    if (last == nullptr || ObjType(last) != OBJ_CURVE) {
        return;
    }
    SetNewCurveAppearance(last, std::max(0, _graphCounters.lines));
}

// What some kinds define in the graph: the implicit difference of the equation, or for a
// complex surface w = re + im i over the names of the real and imaginary parts.
// A log kind's curve calls the built-in log before it names the bound symbols of its range.
// When log still has to be named, its question declares it in the notebook and knowledge is
// built again from there: the bound symbols would then be asked for, and declared, in the
// notebook too, beside the graph's own. So log is named first, and the graph made current
// again for the curve.
void NameLogFirst(MathObj graph, int32_t kind) {
    if ((kind & (KIND_BIT_LOG_FIRST | KIND_BIT_LOG_SECOND)) != 0) {
        DisposeObj(SpecialSymbolObj(FN_LOG));
    }
    SetTheoryImmature(graph);
}

void DeclareKindStatements(MathObj graph, int32_t kind) {
    if (kind == KIND_IMPLICIT) {
        NewImplicitDifference(graph);
        return;
    }
    if (kind != KIND_COMPLEX_3D || RoleVar(_graphRoles.extras, 0) == nullptr) {
        return;
    }
    for (const int32_t rid : {rid_ImaginaryString, rid_RealString}) {
        const char* name = xGetResString(rid);
        if (name != nullptr && FindDecl(graph, name) == nullptr) {
            (void)DeclareVar(name, CLASS_VARIABLE, graph);
        }
    }
    MathObj w = DupObj(RoleVar(_graphRoles.extras, 0));
    OwnedObj ownedW(w);
    MathObj sum = NewSumObj(CopyOrPlaceholder(RoleVar(_graphRoles.independents, 0)),
                            NewProductObj(CopyOrPlaceholder(RoleVar(_graphRoles.independents, 1)),
                                          SpecialSymbolObj(IMAGINARY_UNIT_CODE)));
    MathObj statement = NewStatementObj(NewEqualObj(ownedW.release(), sum));
    Blk(statement).flags |= OBJ_COLLAPSED;
    AppendTo(graph, statement);
    _knNeedsRebuild = true;
    RebuildKnowledge(graph);
}

} // namespace

void SetNewCurveAppearance(MathObj curve, int32_t n) {
    ElemOptions* o = ElemOptionsOf(curve);
    if (o == nullptr || n < 0) {
        return;
    }
    SetOptionValue(o->popups[OPT_STYLE], rid_LinestyleMenu, n % LINE_STYLES + 1);
    SetColourOption(o->colour, COLOUR_CYCLE[static_cast<size_t>(n) % COLOUR_CYCLE.size()]);
}

void SetNewSurfaceAppearance(MathObj surface, int32_t n) {
    ElemOptions* o = ElemOptionsOf(surface);
    if (o == nullptr || n < 0) {
        return;
    }
    SetOptionValue(o->popups[OPT_OPTICAL], rid_OpticalMenu,
                   (n + 1) % OPTICAL_CYCLE + OPTICAL_FIRST);
}

int32_t NewGraph(int32_t what, int32_t kind) {
    if (CurrentNotebook() == nullptr) {
        return 0;
    }
    const HighlightHidden hidden;
    const RolesForgotten forgotten;
    const CurrentTheoryCleared cleared;
    FlushKnowledge();
    StartGraphRecord(what != WHAT_IMPLICIT && kind != KIND_IMPLICIT);
    ClearGraphCounters(what == WHAT_GRAPH);
    MathObj graph = nullptr;
    if (what != WHAT_GRAPH) {
        graph = CurrentGraph();
        if (graph == nullptr) {
            xThrowError(CantFindNearestGraphError);
        }
        if (kind == 0) {
            kind = InferPlotKind(graph, what);
        } else {
            CountGraphElements(graph);
        }
    } else if (kind == 0) {
        kind = KIND_LINEAR;
    }
    if (what == WHAT_IMPLICIT) {
        kind = KIND_IMPLICIT;
    }
    const RoleCounts counts = CountsFor(what, kind);
    SetWantedRoles(kind, counts.axes, counts.independents, counts.dependents);
    const bool blank = _curSettings != nullptr && _curSettings->blankSlots != 0;
    if (blank) {
        ClearGraphVariables();
    } else if (!ChooseGraphVariables(kind)) {
        return 0;
    }
    if (what == WHAT_GRAPH) {
        graph = MakeGraph(kind);
    }
    const NewRowsRecord record(what == WHAT_GRAPH ? nullptr : graph);
    InvalObj(graph);
    RecomputeGraph(graph);
    CurrentNotebook()->changed = true;
    RebuildKnowledge(CurrentNotebook()->root);
    RebuildKnowledge(graph);
    SetTheoryImmature(graph);
    switch (what) {
    case WHAT_GRAPH:
        DeclareGraphBlock(graph, kind);
        FlushKnowledge();
        SetTheoryImmature(graph);
        if (blank) {
            BlankRanges(graph);
            break;
        }
        DeclareKindStatements(graph, kind);
        NameLogFirst(graph, kind);
        BuildPlotElements(graph, kind, what);
        // A builder that declared a name rebuilt knowledge; the bound symbols the axes and
        // grids name are the graph's own.
        SetTheoryImmature(graph);
        AddKindAxes(graph, kind);
        if ((kind & KIND_BIT_GRIDS) != 0) {
            AddKindGrids(graph, kind);
        }
        SetRangesFromVariables(graph);
        AutoScaleGraph(graph);
        break;
    case WHAT_LINE:
        BuildLine(graph, kind);
        StyleNewCurve(graph);
        break;
    case WHAT_SURFACE: {
        BuildSurface(graph, kind);
        MathObj last = LastRow(graph);
        if (last != nullptr && ObjType(last) == OBJ_SURFACE) {
            SetNewSurfaceAppearance(last, std::max(0, _graphCounters.surfaces));
        }
        break;
    }
    case WHAT_CONTOUR:
        BuildContour(graph, kind);
        break;
    case WHAT_IMPLICIT:
        NewImplicitDifference(graph);
        BuildContour(graph, kind);
        break;
    case WHAT_SCAT: {
        BuildScatter(graph, kind, WHAT_SCAT);
        MathObj last = LastRow(graph);
        if (last != nullptr && ObjType(last) == OBJ_POINT_SET) {
            const int32_t n = std::max(0, _graphCounters.scatters);
            SetOptionValue(ElemOptionsOf(last)->popups[OPT_MARKER], rid_MarkerTypeMenu,
                           (n + 2) % MARKER_CYCLE + 2);
        }
        break;
    }
    case WHAT_AXES:
        AddKindAxes(graph, kind);
        break;
    case WHAT_GRIDS:
        AddKindGrids(graph, kind);
        break;
    case WHAT_FIELD:
        BuildField(graph, kind);
        break;
    case WHAT_TITLE:
        if (!AddTitle(graph, kind)) {
            return 0;
        }
        break;
    default:
        break;
    }
    InvalObj(graph);
    _knNeedsRebuild = true;
    RebuildKnowledge(graph);
    ClearCurrentTheory();
    RevealInViews(graph, -1);
    return 1;
}

bool NewGraphCommand(int32_t code) {
    if (code < FIRST_CODE || code > TAG_CODE) {
        return false;
    }
    if (CurrentNotebook() == nullptr) {
        return true;
    }
    const bool newGraph = code == GRAPH_2D_CODE || code == GRAPH_3D_CODE;
    if (newGraph && StatementSelected()) {
        // A new graph of a selected statement plots it, as the Graph menu does.
        (void)NewGraph(WHAT_GRAPH, code == GRAPH_3D_CODE ? PLOT_ILLUM_3D : PLOT_LINEAR);
        return true;
    }
    ShowSelection(false);
    const CurrentTheoryCleared cleared;
    FlushKnowledge();
    MathObj anchor = Anchor();
    MathObj row = nullptr;
    // The record starts before the row is made: a new graph may declare pi for it.
    UndoReset();
    if (newGraph) {
        row = NewCommandGraph(code == GRAPH_3D_CODE, anchor);
    } else {
        row = NewCommandElem(code);
        PlaceElem(row, anchor);
        if (code == TAG_CODE) {
            // The tag's text, one indent deeper.
            MathObj text = NewTextComment(" ", 0, TAG_TEXT_KIND);
            InsertRowAfter(text, row);
            Blk(text).indent = static_cast<uint8_t>(Blk(row).indent + 1);
        }
    }
    UndoSavePropIns(row);
    _knNeedsRebuild = true;
    InvalObj(row);
    CurrentNotebook()->changed = true;
    RebuildKnowledge(CurrentNotebook()->root);
    if (IsGraphObj(row)) {
        RebuildKnowledge(row);
    }
    ClearCurrentTheory();
    ShowSelection(true);
    RevealInViews(row, -1);
    return true;
}

} // namespace qv

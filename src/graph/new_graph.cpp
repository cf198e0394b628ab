#include "graph/new_graph.h"

#include <string>

#include "display/comment_rows.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "framework/string_resources.h"
#include "gen/rids.h"
#include "graph/graph_objects.h"
#include "math/comment_rows.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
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
constexpr int32_t LOG_CODE = 32;
constexpr int32_t MIN_CODE = 161;
constexpr int32_t MAX_CODE = 162;
// The block comment's text is at most this long.
constexpr size_t BLOCK_TEXT_LIMIT = 31;
constexpr char TAG_TEXT_KIND = 99;
constexpr int32_t SIDE_OTHER = 2;

MathObj Sym(int32_t code) {
    return SpecialSymbolObj(code);
}

MathObj Copy(MathObj obj) {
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
    if (_curSelList == nullptr) {
        return nullptr;
    }
    for (int32_t i = 2; i >= 0; --i) {
        bool present = true;
        for (int32_t j = 0; j <= i; ++j) {
            present = present && _curSelList[j].obj != nullptr;
        }
        if (present) {
            return _curSelList[i].obj;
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
        InsertRowAfter(graph, anchor);
        (void)owned.release();
    }
    const int32_t kind = solid ? PLOT_ILLUM_3D : PLOT_LINEAR;
    DeclareGraphBlock(graph, kind);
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
        AppendTo(graph, NewXElem(Triple(Copy(x), AxisPos(SYMBOL_SOUTH, SYMBOL_NORTH),
                                        AxisPos(SYMBOL_BOTTOM, SYMBOL_TOP)),
                                 RangeEquation(Copy(x), SYMBOL_WEST, SYMBOL_EAST), Copy(x), e));
        AppendTo(graph, NewXElem(Triple(AxisPos(SYMBOL_WEST, SYMBOL_EAST), Copy(y),
                                        AxisPos(SYMBOL_BOTTOM, SYMBOL_TOP)),
                                 RangeEquation(Copy(y), SYMBOL_SOUTH, SYMBOL_NORTH), Copy(y), e));
        AppendTo(graph, NewXElem(Triple(AxisPos(SYMBOL_WEST, SYMBOL_EAST),
                                        AxisPos(SYMBOL_SOUTH, SYMBOL_NORTH), Copy(z)),
                                 RangeEquation(Copy(z), SYMBOL_BOTTOM, SYMBOL_TOP), Copy(z), e));
        return;
    }
    // Log axes take the logarithm of their variable, and the y axis comes first.
    const auto axisVar = [](MathObj v, bool log) {
        return log ? Call(LOG_CODE, Copy(v)) : Copy(v);
    };
    const bool logX = (kind & PLOT_KIND_LOG_FIRST) != 0;
    const bool logY = (kind & PLOT_KIND_LOG_SECOND) != 0;
    MathObj xAxis =
        NewXElem(Pair(axisVar(x, logX), AxisPos(SYMBOL_BOTTOM, SYMBOL_TOP)),
                 RangeEquation(axisVar(x, logX), SYMBOL_LEFT, SYMBOL_RIGHT), Copy(x), e);
    OwnedObj ownedX(xAxis);
    MathObj yAxis =
        NewXElem(Pair(AxisPos(SYMBOL_LEFT, SYMBOL_RIGHT), axisVar(y, logY)),
                 RangeEquation(axisVar(y, logY), SYMBOL_BOTTOM, SYMBOL_TOP), Copy(y), e);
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
        AppendTo(graph, NewRElem(Triple(Copy(x), Copy(y), Sym(SYMBOL_BOTTOM)),
                                 RangeEquation(Copy(x), SYMBOL_WEST, SYMBOL_EAST),
                                 RangeEquation(Copy(y), SYMBOL_SOUTH, SYMBOL_NORTH), NewZeroObj()));
        AppendTo(graph, NewRElem(Triple(Copy(x), Copy(y), Sym(SYMBOL_BOTTOM)),
                                 RangeEquation(Copy(y), SYMBOL_SOUTH, SYMBOL_NORTH),
                                 RangeEquation(Copy(x), SYMBOL_WEST, SYMBOL_EAST), NewZeroObj()));
        return;
    }
    const auto logOf = [](MathObj v, bool log) {
        return log ? Call(LOG_CODE, Copy(v)) : Copy(v);
    };
    const bool logX = (kind & PLOT_KIND_LOG_FIRST) != 0;
    const bool logY = (kind & PLOT_KIND_LOG_SECOND) != 0;
    // Horizontal lines across the family of y values, then vertical ones.
    AppendTo(graph,
             NewRElem(Pair(Copy(x), logOf(y, logY)),
                      RangeEquation(Copy(x), SYMBOL_LEFT, SYMBOL_RIGHT),
                      RangeEquation(logOf(y, logY), SYMBOL_BOTTOM, SYMBOL_TOP), NewZeroObj()));
    AppendTo(graph,
             NewRElem(Pair(logOf(x, logX), Copy(y)),
                      RangeEquation(Copy(y), SYMBOL_BOTTOM, SYMBOL_TOP),
                      RangeEquation(logOf(x, logX), SYMBOL_LEFT, SYMBOL_RIGHT), NewZeroObj()));
}

bool NewGraphCommand(int32_t code) {
    if (code < FIRST_CODE || code > TAG_CODE) {
        return false;
    }
    if (_curNotebook == nullptr) {
        return true;
    }
    ShowSelection(false);
    FlushKnowledge();
    MathObj anchor = Anchor();
    MathObj row = nullptr;
    if (code == GRAPH_2D_CODE || code == GRAPH_3D_CODE) {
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
    UndoReset();
    UndoSavePropIns(row);
    _knNeedsRebuild = true;
    InvalObj(row);
    _curNotebook->changed = true;
    RebuildKnowledge(_curNotebook->root);
    if (IsGraphObj(row)) {
        RebuildKnowledge(row);
    }
    ClearCurrentTheory();
    ShowSelection(true);
    RevealInViews(row, -1);
    return true;
}

} // namespace qv

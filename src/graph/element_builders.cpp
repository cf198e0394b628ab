/*
 * Turns the plot roles held in the shared _graphRoles into rows of a graph: curves, surfaces,
 * contours, fields, point sets, axes, grids and a title. BuildPlotElements picks a builder by
 * kind; the builder assembles a point and its range equations from copies of the role variables,
 * makes the element and appends it to the graph. The roles must be set before any of this runs,
 * and an implicit plot also needs NewImplicitDifference first, because BuildContour merely refers
 * to the function which that call defines. Ranges are mostly written with bound symbols instead of
 * numbers. With blank slots set, scatter plots, axes, grids and titles are made empty for the user
 * to fill.
 */
#include "graph/element_builders.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/assert_log.h"
#include "base/error_codes.h"
#include "base/error_stack.h"
#include "base/string_resources.h"
#include "display/comment_rows.h"
#include "display/disp_metrics.h"
#include "display/invalidate.h"
#include "gen/rids.h"
#include "graph/graph_dialogs.h"
#include "graph/graph_vars.h"
#include "graph/new_graph.h"
#include "graph/plot_kinds.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"
#include "notebook/comment_rows.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/undo.h"
#include "numeric/value_table.h"
#include "x11/alert.h"

namespace qv {
namespace {

constexpr int32_t AXIS_SIDE_OTHER = 2;
constexpr int32_t MESH_OFF = 1;
constexpr int32_t OPTICAL_OPAQUE = 3;
constexpr int32_t MAPPING_GRADIENT = 2;
constexpr int32_t MAPPING_CUSTOM = 3;
constexpr int32_t MAPPING_COMPLEX = 5;
constexpr int32_t CUSTOM_OREGON = 1;
constexpr int32_t SPACING_ZERO = 1;
constexpr int32_t RES_MATCH = 1;
constexpr int32_t CONTOUR_LABELS_SHOWN = 1;
constexpr int32_t COLOUR_BLACK = 0;
constexpr int32_t COLOUR_WHITE = 0xFFFFFF;
// Logarithmic axes run over powers of this base.
constexpr int32_t LOG_AXIS_BASE = 10;
constexpr char TAG_TEXT_KIND = 99;
constexpr char DEFAULT_TITLE[] = "abcd";

MathObj Sym(int32_t code) {
    return SpecialSymbolObj(code);
}

// A role that is not set becomes a placeholder, so a builder can assemble a complete row without
// testing its roles one by one. The copy is needed because the new expression owns its parts while
// the role keeps its own object.
MathObj Copy(MathObj obj) {
    return obj != nullptr ? DupObj(obj) : NewPlaceholderObj();
}

MathObj Call(int32_t code, MathObj x) {
    return NewFunctionCallObj(code, x);
}

MathObj Pi() {
    return Sym(SYMBOL_PI);
}

MathObj TwoPi() {
    return NewProductObj(NewTwoObj(), Pi());
}

MathObj RangeObj(MathObj low, MathObj high) {
    return NewRangeObj(low, high);
}

MathObj Equation(MathObj v, MathObj range) {
    return NewEqualObj(v, range);
}

MathObj SymRange(int32_t low, int32_t high) {
    return RangeObj(Sym(low), Sym(high));
}

MathObj Pair(MathObj a, MathObj b) {
    return NewRowVector2Obj(a, b);
}

MathObj Triple(MathObj a, MathObj b, MathObj c) {
    return NewRowVector3Obj(a, b, c);
}

MathObj X() {
    return RoleVar(_graphRoles.axes, 0);
}
MathObj Y() {
    return RoleVar(_graphRoles.axes, 1);
}
MathObj Z() {
    return RoleVar(_graphRoles.axes, 2);
}
MathObj I(int32_t n) {
    return RoleVar(_graphRoles.independents, n);
}
MathObj D0() {
    return RoleVar(_graphRoles.dependents, 0);
}

// Two missing variables do not count as the same, so an unset role matches no axis.
bool Same(MathObj a, MathObj b) {
    return a != nullptr && b != nullptr && EquivObj(a, b);
}

bool IsSolidGraph(MathObj graph) {
    return ObjType(graph) == OBJ_GRAPH_3D;
}

bool BlankSlots() {
    return _curSettings != nullptr && _curSettings->blankSlots != 0;
}

// The range equation of an axis variable over the graph's bound range; another variable
// gets a placeholder range.
MathObj GoodRange(MathObj graph, MathObj v) {
    // The vertical bound symbols change their variable with the dimension: BOTTOM to TOP belongs
    // to y in a flat graph and to z in a solid one, where y runs from SOUTH to NORTH.
    const bool solid = IsSolidGraph(graph);
    if (Same(v, X())) {
        return Equation(Copy(v), solid ? SymRange(SYMBOL_WEST, SYMBOL_EAST)
                                       : SymRange(SYMBOL_LEFT, SYMBOL_RIGHT));
    }
    if (Same(v, Y())) {
        return Equation(Copy(v), solid ? SymRange(SYMBOL_SOUTH, SYMBOL_NORTH)
                                       : SymRange(SYMBOL_BOTTOM, SYMBOL_TOP));
    }
    // In a flat graph z is no axis, so it falls through to the check below like any foreign
    // variable.
    if (solid && Same(v, Z())) {
        return Equation(Copy(v), SymRange(SYMBOL_BOTTOM, SYMBOL_TOP));
    }
    // With blank slots the variables are one placeholder: the range is the user's to fill.
    QV_CHECK(BlankSlots(), solid ? "gnGoodRange 3" : "gnGoodRange 2");
    return Equation(Copy(v), RangeObj(NewPlaceholderObj(), NewPlaceholderObj()));
}

// One coordinate of a point: the row's axis variable, a bound symbol, zero or a given
// expression.
struct Coord {
    // EXPR hands over its expression without copying it, so such a Coord may be used for one point
    // only. The other kinds build a new object at each use and leave expr null.
    enum Kind { AXIS, BOUND, ZERO, EXPR } kind = AXIS;
    MathObj expr = nullptr;
};
constexpr Coord AXIS_COORD{Coord::AXIS, nullptr};
constexpr Coord BOUND_COORD{Coord::BOUND, nullptr};
Coord ExprCoord(MathObj expr) {
    return Coord{Coord::EXPR, expr};
}

// The row matters to AXIS alone and the symbol to BOUND alone; callers pass both so that a
// coordinate can be switched between kinds without changing the call. A null expression gives a
// placeholder.
MathObj PrepCoord(const Coord& c, int32_t row, int32_t sym) {
    switch (c.kind) {
    case Coord::AXIS:
        return Copy(RoleVar(_graphRoles.axes, row));
    case Coord::BOUND:
        return Sym(sym);
    case Coord::ZERO:
        return NewZeroObj();
    default:
        return c.expr != nullptr ? c.expr : NewPlaceholderObj();
    }
}

// Builds the plotted point for a kind: the coordinates are prepared first, then wrapped in the
// function that carries them into the graph's own coordinates. A flat kind ignores the third
// coordinate, so its callers may pass anything there that owns nothing.
MathObj PolarPoint(int32_t kind, const Coord& a, const Coord& b, const Coord& c) {
    if (Is3DKind(kind)) {
        MathObj point = Triple(PrepCoord(a, 0, SYMBOL_WEST), PrepCoord(b, 1, SYMBOL_SOUTH),
                               PrepCoord(c, 2, SYMBOL_BOTTOM));
        if (kind == KIND_CYLINDRICAL_3D) {
            return Call(FN_FROM_CYLINDRICAL, point);
        }
        if (kind == KIND_SPHERICAL_3D) {
            return Call(FN_FROM_SPHERICAL, point);
        }
        return point;
    }
    MathObj first = PrepCoord(a, 0, SYMBOL_LEFT);
    MathObj second = PrepCoord(b, 1, SYMBOL_BOTTOM);
    // The logarithm is applied to the coordinate itself, so the graph's bounds count in exponents:
    // x = 1000 is plotted at 3. LineOverX makes the matching change to the range.
    if ((kind & KIND_BIT_LOG_FIRST) != 0) {
        first = Call(FN_LOG, first);
    }
    if ((kind & KIND_BIT_LOG_SECOND) != 0) {
        second = Call(FN_LOG, second);
    }
    MathObj point = Pair(first, second);
    // The polar conversion comes last, over the finished pair, so any logarithm acts on the radius
    // or angle and not on the converted point.
    return (kind & KIND_BIT_POLAR) != 0 ? Call(FN_FROM_POLAR, point) : point;
}

// The variable ranges of spherical and cylindrical surfaces.
MathObj RangeForIndep(MathObj v, bool spherical) {
    // The axis variables serve here as curvilinear coordinates: x is the radius, y runs to pi on a
    // sphere and to 2 pi on a cylinder, and z is the second angle of the sphere but the height of
    // the cylinder.
    if (Same(v, X())) {
        return Equation(Copy(v), RangeObj(NewZeroObj(), Sym(SYMBOL_RADIUS)));
    }
    if (Same(v, Y())) {
        return Equation(Copy(v), RangeObj(NewZeroObj(), spherical ? Pi() : TwoPi()));
    }
    if (Same(v, Z())) {
        return Equation(Copy(v), spherical ? RangeObj(NewZeroObj(), TwoPi())
                                           : SymRange(SYMBOL_BOTTOM, SYMBOL_TOP));
    }
    // Unlike GoodRange, this makes no exception for blank slots: the independents of these
    // surfaces have to be axis variables.
    QV_CHECK(false, "RangeForIndep");
    return Equation(Copy(v), RangeObj(NewPlaceholderObj(), NewPlaceholderObj()));
}

// The curve's dependent expression: D0, or what the selected table defines.
MathObj LineDependent() {
    // The result is a new object that the caller owns, whichever way it is made. The table takes
    // precedence over the dependent role.
    const GraphRoles& r = _graphRoles;
    if (r.table == nullptr) {
        return Copy(D0());
    }
    // Parentheses around the heading are peeled off first, since the test for an application looks
    // at the outermost type.
    MathObj heading = GetSubObj(r.table, 0);
    while (heading != nullptr && ObjType(heading) == OBJ_PAREN) {
        heading = GetSubObj(heading, 0);
    }
    MathObj value = nullptr;
    if (heading != nullptr && ObjType(heading) == OBJ_APPLY) {
        value = Copy(GetSubObj(heading, 0));
    } else {
        // A heading that is a bare function is applied to the independent variable: f over x gives
        // f(x). An application heading contributes its first part as it stands.
        value = NewApplyObj(Copy(heading), Copy(I(0)));
    }
    // A curve needs real values, so a complex table is plotted by its real part. The alert only
    // informs; its answer does not stop the plot.
    if (IsComplexTable(r.table)) {
        (void)xErrorAlert(UsingRealPartError);
        value = Call(FN_RE, value);
    }
    return value;
}

void Append(MathObj graph, MathObj row) {
    OwnedObj owned(row);
    AppendRow(owned.release(), graph);
}

// Axes and grid families go with the graph's declarations, under its block comment.
void AppendDecl(MathObj graph, MathObj row) {
    // The row stays owned here until InsertDecl has returned, so an error thrown by the insertion
    // disposes of it; only then is it released to the graph.
    OwnedObj owned(row);
    (void)InsertDecl(row, graph);
    (void)owned.release();
}

// Appends a curve whose independent variable is an axis, with that axis' bounds as its range. The
// point is taken over at once, so it is freed if building the range fails; v is only read and
// copied.
void LineOverX(MathObj graph, MathObj v, MathObj point, bool log) {
    OwnedObj ownedPoint(point);
    const bool solid = IsSolidGraph(graph);
    MathObj range = nullptr;
    if (Same(v, X())) {
        range = solid ? SymRange(SYMBOL_WEST, SYMBOL_EAST) : SymRange(SYMBOL_LEFT, SYMBOL_RIGHT);
    } else if (Same(v, Y())) {
        range = solid ? SymRange(SYMBOL_SOUTH, SYMBOL_NORTH) : SymRange(SYMBOL_BOTTOM, SYMBOL_TOP);
    } else if (solid && Same(v, Z())) {
        range = SymRange(SYMBOL_BOTTOM, SYMBOL_TOP);
    } else {
        // A variable that is no axis is accepted only with blank slots, where the range is left
        // for the user.
        QV_CHECK(BlankSlots(),
                 solid ? "LineOverX: ind not x, y, z." : "LineOverX: ind not x or y.");
        range = RangeObj(NewPlaceholderObj(), NewPlaceholderObj());
    }
    // The bounds of a logarithmic axis are exponents, so the variable must run over powers of the
    // base. With bounds 0 and 3 the range becomes 10^0 to 10^3, and the log in the point brings 1
    // to 1000 back to 0 to 3.
    if (log) {
        MathObj low = GetSubObj(range, 0);
        MathObj high = GetSubObj(range, 1);
        MathObj logRange = RangeObj(NewPowerObj(NewIntObj(LOG_AXIS_BASE), DupObj(low)),
                                    NewPowerObj(NewIntObj(LOG_AXIS_BASE), DupObj(high)));
        // The old bounds are parts of this range, so it can go only after both have been copied.
        DisposeObj(range);
        range = logRange;
    }
    Append(graph,
           NewLineElem(ownedPoint.release(), Equation(Copy(v), range), GraphDrawMode(graph)));
}

// A vector dependent is already the whole point and is used unchanged, without the cylindrical or
// spherical conversion. Otherwise the three axis variables form the point and PolarPoint converts
// it where the kind asks for that.
MathObj SurfacePoint(int32_t kind) {
    if (_graphRoles.vectorDependent) {
        return Copy(D0());
    }
    return PolarPoint(kind, AXIS_COORD, AXIS_COORD, AXIS_COORD);
}

// Only a variable or a subscripted one qualifies; a number or a compound expression is refused
// whatever its class. The null and type tests come first, so GetClass is asked about nothing else.
bool IsClassOf(MathObj obj, int32_t cls) {
    return obj != nullptr && (ObjType(obj) == OBJ_VAR || ObjType(obj) == OBJ_SUBSCRIPT) &&
           GetClass(obj) == cls;
}

// The element (n, column) of a matrix: the matrix subscripted by the index pair.
MathObj ElementOf(MathObj matrix, MathObj n, int32_t column) {
    // For a matrix m and a column of 2 this gives m subscripted by (n, 2). Both m and n are
    // copied, so the caller can use them again for the next column.
    return NewSubscriptObj(Copy(matrix), Pair(Copy(n), NewIntObj(column)));
}

// Half the metric, rounded down: 9 gives 4. A metric of 0 or 1 would give 0, so the size is held
// at 1 or more.
int32_t MarkerSize() {
    return std::max(1, _dispMetrics[M_FONT + 2] / 2);
}

} // namespace

// A kind without a case of its own is drawn as a line, so a new kind that needs another element
// must be listed here. The request code in what matters to scatter plots alone, which use it when
// they fail.
void BuildPlotElements(MathObj graph, int32_t kind, int32_t what) {
    switch (kind) {
    case KIND_DENSITY_2D:
    case KIND_COMPLEX_3D:
    case KIND_COLOR_3D:
    case KIND_ILLUM_3D:
    case KIND_PARAM_SURF:
    case KIND_SPHERICAL_3D:
    case KIND_CYLINDRICAL_3D:
        BuildSurface(graph, kind);
        break;
    case KIND_CONTOUR_2D:
    case KIND_ZERO_CONTOUR:
    case KIND_IMPLICIT:
        BuildContour(graph, kind);
        break;
    case KIND_VECTOR_F_3D:
    case KIND_VECTOR_F:
        BuildField(graph, kind);
        break;
    case KIND_SCATTER:
    case KIND_THREE_D_SCATTER:
    case KIND_SCAT_SEMI_LOG_X:
    case KIND_SCAT_SEMI_LOG:
    case KIND_SCAT_LOG_LOG:
    case KIND_POLAR_SCAT:
        BuildScatter(graph, kind, what);
        break;
    default:
        BuildLine(graph, kind);
        break;
    }
}

void BuildLine(MathObj graph, int32_t kind) {
    MathObj i0 = I(0);
    // Tells which coordinate is free. Over x the point is (x, f) and otherwise (f, y), so the same
    // code draws y = f(x) and x = f(y).
    const bool overX = Same(i0, X());
    switch (kind) {
    case KIND_POLAR:
    case KIND_POLAR_SCAT: {
        MathObj point = overX
                            ? PolarPoint(kind, AXIS_COORD, ExprCoord(LineDependent()), AXIS_COORD)
                            : PolarPoint(kind, ExprCoord(LineDependent()), AXIS_COORD, AXIS_COORD);
        // A free radius runs from 0 to the radius symbol; any other independent is taken as the
        // angle and makes one full turn.
        MathObj range =
            overX ? RangeObj(NewZeroObj(), Sym(SYMBOL_RADIUS)) : RangeObj(NewZeroObj(), TwoPi());
        Append(graph, NewLineElem(point, Equation(Copy(i0), range), GraphDrawMode(graph)));
        return;
    }
    // The parameter need not be an axis, which LineOverX would refuse, so its range comes from
    // RangeForVariable. A vector dependent supplies both coordinates at once.
    case KIND_PARAMETRIC: {
        MathObj point = _graphRoles.vectorDependent ? Copy(D0()) : Pair(Copy(X()), Copy(Y()));
        Append(graph,
               NewLineElem(point, Equation(Copy(i0), RangeForVariable(i0)), GraphDrawMode(graph)));
        return;
    }
    case KIND_THREE_D_SCATTER:
    case KIND_SPACE_CURVE:
        Append(graph, NewLineElem(SurfacePoint(kind), Equation(Copy(i0), RangeForVariable(i0)),
                                  GraphDrawMode(graph)));
        return;
    default:
        break;
    }
    // The solid kinds left over here run along an axis of the box, without logarithmic scaling.
    if (Is3DKind(kind)) {
        LineOverX(graph, i0, SurfacePoint(kind), false);
        return;
    }
    MathObj point = overX ? PolarPoint(kind, AXIS_COORD, ExprCoord(LineDependent()), AXIS_COORD)
                          : PolarPoint(kind, ExprCoord(LineDependent()), AXIS_COORD, AXIS_COORD);
    // Only the independent's own axis decides whether the range turns into powers. With x free and
    // just the second axis logarithmic, the point is (x, log f) and x keeps its plain range from
    // LEFT to RIGHT.
    const bool log = (kind & (overX ? KIND_BIT_LOG_FIRST : KIND_BIT_LOG_SECOND)) != 0;
    LineOverX(graph, i0, point, log);
}

// Each branch makes one data element and then, where needed, changes its options in place; the row
// is appended at the end, after its options are complete. The last branch serves every solid kind
// not named before it.
void BuildSurface(MathObj graph, int32_t kind) {
    const int32_t e = GraphDrawMode(graph);
    MathObj row = nullptr;
    if (!Is3DKind(kind)) {
        // In the plane the dependent cannot be a height, so it is passed as the element's function
        // alone, and the options below shade it from black to white without a mesh.
        row = NewDataObj(Pair(Copy(X()), Copy(Y())),
                         Equation(Copy(X()), SymRange(SYMBOL_LEFT, SYMBOL_RIGHT)),
                         Equation(Copy(Y()), SymRange(SYMBOL_BOTTOM, SYMBOL_TOP)), Copy(D0()), e);
        ElemOptions& o = *ElemOptionsOf(row);
        SetOptionValue(o.popups[OPT_MESH], rid_MeshMenu, MESH_OFF);
        SetOptionValue(o.popups[OPT_OPTICAL], rid_OpticalMenu, OPTICAL_OPAQUE);
        SetOptionValue(o.popups[OPT_MAPPING], rid_ColorMappingMenu, MAPPING_GRADIENT);
        SetColourOption(o.colour, COLOUR_BLACK);
        SetColourOption(o.colour2, COLOUR_WHITE);
    } else if (kind == KIND_PARAM_SURF) {
        // The two parameters borrow the horizontal bounds of the box, the first WEST to EAST and
        // the second SOUTH to NORTH, whatever their names are.
        row =
            NewDataObj(SurfacePoint(kind), Equation(Copy(I(0)), SymRange(SYMBOL_WEST, SYMBOL_EAST)),
                       Equation(Copy(I(1)), SymRange(SYMBOL_SOUTH, SYMBOL_NORTH)), Copy(D0()), e);
    } else if (kind == KIND_SPHERICAL_3D || kind == KIND_CYLINDRICAL_3D) {
        const bool spherical = kind == KIND_SPHERICAL_3D;
        // The function is the dependent's size relative to the radius symbol: with a radius of 4,
        // values of 2 and -2 both give 0.5.
        row = NewDataObj(SurfacePoint(kind), RangeForIndep(I(0), spherical),
                         RangeForIndep(I(1), spherical),
                         NewAbsObj(NewQuotientObj(Copy(D0()), Sym(SYMBOL_RADIUS))), e);
    } else if (kind == KIND_COMPLEX_3D) {
        // A complex value cannot be a height, so the surface rises to its absolute value while the
        // dependent goes whole to the complex colour mapping. For 3 + 4i the height is 5.
        row = NewDataObj(Triple(Copy(X()), Copy(Y()), NewAbsObj(Copy(Z()))), GoodRange(graph, I(0)),
                         GoodRange(graph, I(1)), Copy(D0()), e);
        ElemOptions& o = *ElemOptionsOf(row);
        SetOptionValue(o.popups[OPT_OPTICAL], rid_OpticalMenu, OPTICAL_OPAQUE);
        SetOptionValue(o.popups[OPT_MAPPING], rid_ColorMappingMenu, MAPPING_COMPLEX);
    } else {
        // The function slot holds an equation here, z over BOTTOM to TOP, where the other branches
        // pass a plain expression.
        row = NewDataObj(Triple(Copy(X()), Copy(Y()), Copy(Z())), GoodRange(graph, I(0)),
                         GoodRange(graph, I(1)),
                         Equation(Copy(Z()), SymRange(SYMBOL_BOTTOM, SYMBOL_TOP)), e);
        if (kind == KIND_COLOR_3D) {
            ElemOptions& o = *ElemOptionsOf(row);
            SetOptionValue(o.popups[OPT_OPTICAL], rid_OpticalMenu, OPTICAL_OPAQUE);
            SetOptionValue(o.popups[OPT_MAPPING], rid_ColorMappingMenu, MAPPING_CUSTOM);
            SetOptionValue(o.popups[OPT_CUSTOM_MAPPING], rid_CustomMappingMenu, CUSTOM_OREGON);
        }
    }
    Append(graph, row);
}

void BuildContour(MathObj graph, int32_t kind) {
    const int32_t e = GraphDrawMode(graph);
    // In a solid graph the contours lie flat on the floor of the box, which is why the third
    // coordinate is the BOTTOM symbol and not z. The element keeps the options it was created
    // with.
    if (Is3DKind(kind)) {
        Append(graph, NewContourElem(Triple(Copy(X()), Copy(Y()), Sym(SYMBOL_BOTTOM)),
                                     Equation(Copy(X()), SymRange(SYMBOL_WEST, SYMBOL_EAST)),
                                     Equation(Copy(Y()), SymRange(SYMBOL_SOUTH, SYMBOL_NORTH)),
                                     Copy(D0()), e));
        return;
    }
    MathObj function = nullptr;
    if (kind == KIND_IMPLICIT) {
        // Without an equation there is no difference to plot, and the graph is left as it was.
        // NewImplicitDifference throws in the same case.
        if (_graphRoles.equation == nullptr) {
            return;
        }
        const char* text = xGetResString(rid_ImplicitDifferenceString);
        // The name and number must match those NewImplicitDifference gave the statement, so both
        // read the same resource and counter. The counter may not change between the two calls, or
        // the contour would refer to another function.
        function = NewSubscriptObj(NewNameObj(text != nullptr ? text : "diff"),
                                   NewIntObj(std::max(0, _graphCounters.contours)));
    } else {
        function = Copy(D0());
    }
    MathObj row = NewContourElem(
        Pair(Copy(X()), Copy(Y())), Equation(Copy(X()), SymRange(SYMBOL_LEFT, SYMBOL_RIGHT)),
        Equation(Copy(Y()), SymRange(SYMBOL_BOTTOM, SYMBOL_TOP)), function, e);
    ElemOptions& o = *ElemOptionsOf(row);
    // One contour, at zero, is enough for both kinds. For x^2 + y^2 = 4 the difference is x^2 +
    // y^2 - 4, which vanishes exactly on the circle of radius 2.
    if (kind == KIND_IMPLICIT || kind == KIND_ZERO_CONTOUR) {
        SetOptionValue(o.popups[OPT_SPACING], rid_ContourSpacingMenu, SPACING_ZERO);
    }
    // An implicit plot keeps the colour, line style, resolution and labels its element was created
    // with. A zero contour passes through this block as well as the one above.
    if (kind != KIND_IMPLICIT) {
        SetColourOption(o.colour, COLOUR_BLACK);
        SetOptionValue(o.popups[OPT_CONTOUR_STYLE], rid_LinestyleMenu, STYLE_NORMAL);
        SetOptionValue(o.popups[OPT_RESOLUTION], rid_PlotResMenu, RES_MATCH);
        SetOptionValue(o.popups[OPT_LABELS], rid_ContourLabelsMenu, CONTOUR_LABELS_SHOWN);
    }
    Append(graph, row);
}

void BuildField(MathObj graph, int32_t kind) {
    const int32_t e = GraphDrawMode(graph);
    // Either the graph or the kind can ask for three dimensions, and then a third independent is
    // needed. GoodRange still picks the bound symbols by the graph and expects the independents to
    // be its axes.
    if (IsSolidGraph(graph) || Is3DKind(kind)) {
        MathObj ranges =
            NewProduct3Obj(GoodRange(graph, I(0)), GoodRange(graph, I(1)), GoodRange(graph, I(2)));
        Append(graph, NewFieldElem(Triple(Copy(X()), Copy(Y()), Copy(Z())), Copy(D0()), ranges, e));
        return;
    }
    MathObj ranges = NewProductObj(GoodRange(graph, I(0)), GoodRange(graph, I(1)));
    Append(graph, NewFieldElem(Pair(Copy(X()), Copy(Y())), Copy(D0()), ranges, e));
}

// Tries its sources in a fixed order: blank slots, an equation with a variable or matrix on the
// left, then a table. When none of them fits, it throws, after removing a graph that was made for
// this request.
void BuildScatter(MathObj graph, int32_t kind, int32_t what) {
    const int32_t e = GraphDrawMode(graph);
    const bool solid = IsSolidGraph(graph) || Is3DKind(kind);
    if (BlankSlots()) {
        MathObj point = solid
                            ? Triple(NewPlaceholderObj(), NewPlaceholderObj(), NewPlaceholderObj())
                            : Pair(NewPlaceholderObj(), NewPlaceholderObj());
        Append(graph, NewPointSetObj(point, NewPlaceholderObj(), NewIntObj(MarkerSize()), e));
        return;
    }
    const GraphRoles& r = _graphRoles;
    // Only the left side is used: the points refer to the matrix by name, so its values are not
    // copied into the graph.
    MathObj lhs = r.equation != nullptr ? GetSubObj(r.equation, 0) : nullptr;
    if (lhs != nullptr && (IsClassOf(lhs, CLASS_VARIABLE) || IsClassOf(lhs, CLASS_MATRIX))) {
        // The index is a newly declared variable, so it cannot be confused with one the user
        // already has. The guard keeps the original while the point and the range take copies.
        OwnedObj n(NewDeclWithName(OBJ_VAR));
        SetTheoryImmature(graph);
        // Each matrix row is one point and its columns are the coordinates. A matrix m of 5 rows
        // and 2 columns gives the points (m(n,1), m(n,2)) for n from 1 to 5; a solid plot reads
        // column 3 too.
        MathObj point = PolarPoint(kind, ExprCoord(ElementOf(lhs, n.get(), 1)),
                                   ExprCoord(ElementOf(lhs, n.get(), 2)),
                                   ExprCoord(solid ? ElementOf(lhs, n.get(), 3) : nullptr));
        MathObj range = Equation(Copy(n.get()), RangeObj(NewOneObj(), Call(FN_ROWS_OF, Copy(lhs))));
        Append(graph, NewPointSetObj(point, range, NewIntObj(MarkerSize()), e));
        return;
    }
    if (r.table != nullptr) {
        const TablePayload& t = TableFields(r.table);
        MathObj i0 = I(0);
        bool onAxis = false;
        // An axis variable already stands for a coordinate and cannot also count the samples, so
        // it is replaced by a new variable below. Any other independent serves as the counter
        // itself.
        for (int32_t a = 0; a < r.axes.count; ++a) {
            onAxis = onAxis || Same(i0, RoleVar(r.axes, a));
        }
        OwnedObj s(i0 == nullptr || onAxis ? NewDeclWithName(OBJ_VAR) : DupObj(i0));
        SetTheoryImmature(graph);
        // Rebuilds the sample position from the counter: with start 2, step 0.5 and 5 samples, s
        // runs from 0 to 4 and the positions from 2 to 4. Each call makes a separate expression,
        // because the branch without an application needs two and each has its own owner.
        const auto abscissa = [&t, &s] {
            return NewSumObj(NewRealObj(t.start), NewProductObj(NewRealObj(t.step), Copy(s.get())));
        };
        MathObj heading = GetSubObj(r.table, 0);
        while (heading != nullptr && ObjType(heading) == OBJ_PAREN) {
            heading = GetSubObj(heading, 0);
        }
        OwnedObj statement;
        MathObj value = nullptr;
        MathObj first = nullptr;
        if (heading != nullptr && ObjType(heading) == OBJ_APPLY) {
            MathObj x = GetSubObj(heading, 1);
            // A heading that is an application names its argument, so that argument is defined by
            // the sample position and the point can use the heading's own parts. Otherwise the
            // position is written straight into both coordinates.
            statement.reset(NewStatementObj(Equation(Copy(x), abscissa())));
            first = Copy(x);
            value = Copy(GetSubObj(heading, 0));
        } else {
            first = abscissa();
            value = NewApplyObj(Copy(heading), abscissa());
        }
        // As with a line, the points show the real part of a complex table, after a notice.
        if (IsComplexTable(r.table)) {
            (void)xErrorAlert(UsingRealPartError);
            value = Call(FN_RE, value);
        }
        // A solid plot places the table's points on the floor of the box through the BOUND
        // coordinate; a flat one drops it.
        MathObj point = PolarPoint(kind, ExprCoord(first), ExprCoord(value), BOUND_COORD);
        // The counter starts at 0, so the last sample is count - 1. An empty table gives 0 to 0
        // and not a range that runs backwards.
        MathObj range =
            Equation(Copy(s.get()), RangeObj(NewZeroObj(), NewIntObj(std::max(0, t.count - 1))));
        MathObj set = NewPointSetObj(point, range, NewIntObj(MarkerSize()), e);
        if (statement == nullptr) {
            Append(graph, set);
            return;
        }
        // The statement that names the abscissa goes with the points, in a group of its own.
        MathObj group = NewSubTheoryObj();
        AppendRow(statement.release(), group);
        AppendRow(set, group);
        Append(graph, group);
        // The knowledge is rebuilt once both rows are inside the graph, so that the new definition
        // of the argument is taken in.
        RebuildKnowledge(group);
        return;
    }
    // Reached only when no source fitted. A graph that was there before the request is kept; one
    // made by the request is removed so that the error leaves no empty graph behind.
    if (what == WHAT_GRAPH && ParentOf(graph) != nullptr) {
        // The graph this request made goes again; its insertion is no longer undoable.
        MathObj parent = ParentOf(graph);
        // Parent, position and screen area are all taken from the graph while it still exists.
        // After the deletion the graph pointer must not be used again.
        const int32_t at = IndexInParent(graph);
        InvalObj(graph);
        DeleteSubObjs(parent, at, at + 1);
        UndoReset();
        if (CurrentNotebook() != nullptr) {
            // The notebook's knowledge may still cover the deleted rows, so it is rebuilt from the
            // root before the error leaves this function.
            _knNeedsRebuild = true;
            RebuildKnowledge(CurrentNotebook()->root);
        }
    }
    // The error carries the offending equation when there is one. Both throws end the call, so a
    // scatter request never returns normally without having added points.
    if (r.equation != nullptr) {
        ThrowErrorObj(BadScatPlotError, r.equation);
    }
    xThrowError(BadScatPlotError);
}

// An axis element gets the curve it runs along, the range of its variable and that variable as its
// name. Curved kinds place their axes here by hand; the remaining ones leave it to AddAxes.
void AddKindAxes(MathObj graph, int32_t kind) {
    const int32_t e = GraphDrawMode(graph);
    // One empty axis is added for the user to fill, as an ordinary row at the end and not among
    // the declarations.
    if (BlankSlots()) {
        Append(graph, NewXElem(nullptr, nullptr, nullptr, e));
        return;
    }
    if (kind == KIND_POLAR || kind == KIND_POLAR_SCAT) {
        // The radial axis lies along angle 0, from the centre to the radius symbol; the angular
        // one follows the outer circle through a full turn.
        MathObj radial =
            NewXElem(Call(FN_FROM_POLAR, Pair(Copy(X()), NewZeroObj())),
                     Equation(Copy(X()), RangeObj(NewZeroObj(), Sym(SYMBOL_RADIUS))), Copy(X()), e);
        AppendDecl(graph, radial);
        MathObj angular =
            NewXElem(Call(FN_FROM_POLAR, Pair(Sym(SYMBOL_RADIUS), Copy(Y()))),
                     Equation(Copy(Y()), RangeObj(NewZeroObj(), TwoPi())), Copy(Y()), e);
        AppendDecl(graph, angular);
        return;
    }
    if (kind == KIND_SPHERICAL_3D) {
        // The second angle runs round the equator, where the first is pi/2. The first angle then
        // follows a half circle from pole to pole, and the radius runs from the centre towards the
        // pole at angle 0.
        AppendDecl(
            graph,
            NewXElem(Call(FN_FROM_SPHERICAL,
                          Triple(Sym(SYMBOL_RADIUS), NewQuotientObj(Pi(), NewTwoObj()), Copy(Z()))),
                     Equation(Copy(Z()), RangeObj(NewZeroObj(), TwoPi())), Copy(Z()), e));
        AppendDecl(
            graph,
            NewXElem(Call(FN_FROM_SPHERICAL, Triple(Sym(SYMBOL_RADIUS), Copy(Y()), NewZeroObj())),
                     Equation(Copy(Y()), RangeObj(NewZeroObj(), Pi())), Copy(Y()), e));
        AppendDecl(graph,
                   NewXElem(Call(FN_FROM_SPHERICAL, Triple(Copy(X()), NewZeroObj(), NewZeroObj())),
                            Equation(Copy(X()), RangeObj(NewZeroObj(), Sym(SYMBOL_RADIUS))),
                            Copy(X()), e));
        return;
    }
    if (kind == KIND_CYLINDRICAL_3D) {
        // The height runs up the wall at angle 0, the angle goes round the bottom rim, and the
        // radius crosses the floor at angle 0, so the radius axis meets the height axis at the
        // rim.
        AppendDecl(
            graph,
            NewXElem(Call(FN_FROM_CYLINDRICAL, Triple(Sym(SYMBOL_RADIUS), NewZeroObj(), Copy(Z()))),
                     Equation(Copy(Z()), SymRange(SYMBOL_BOTTOM, SYMBOL_TOP)), Copy(Z()), e));
        AppendDecl(graph,
                   NewXElem(Call(FN_FROM_CYLINDRICAL,
                                 Triple(Sym(SYMBOL_RADIUS), Copy(Y()), Sym(SYMBOL_BOTTOM))),
                            Equation(Copy(Y()), RangeObj(NewZeroObj(), TwoPi())), Copy(Y()), e));
        AppendDecl(graph, NewXElem(Call(FN_FROM_CYLINDRICAL,
                                        Triple(Copy(X()), NewZeroObj(), Sym(SYMBOL_BOTTOM))),
                                   Equation(Copy(X()), RangeObj(NewZeroObj(), Sym(SYMBOL_RADIUS))),
                                   Copy(X()), e));
        return;
    }
    AddAxes(graph, kind, X(), Y(), Z());
}

// Curved kinds mostly come as pairs of grid families over the same point, with the two ranges
// exchanged so that the lines cross.
void AddKindGrids(MathObj graph, int32_t kind) {
    if (BlankSlots()) {
        Append(graph, NewRElem(nullptr, nullptr, nullptr, nullptr));
        return;
    }
    if (kind == KIND_POLAR || kind == KIND_POLAR_SCAT) {
        // Each grid element owns its expressions, so the point is built anew for each family
        // instead of being shared.
        const auto point = [] {
            return Call(FN_FROM_POLAR, Pair(Copy(X()), Copy(Y())));
        };
        AppendDecl(graph,
                   NewRElem(point(),
                            Equation(Copy(X()), RangeObj(NewZeroObj(), Sym(SYMBOL_RADIUS))),
                            Equation(Copy(Y()), RangeObj(NewZeroObj(), TwoPi())), NewZeroObj()));
        AppendDecl(graph, NewRElem(point(), Equation(Copy(Y()), RangeObj(NewZeroObj(), TwoPi())),
                                   Equation(Copy(X()), RangeObj(NewZeroObj(), Sym(SYMBOL_RADIUS))),
                                   NewZeroObj()));
        return;
    }
    if (kind == KIND_SPHERICAL_3D) {
        const auto point = [] {
            return Call(FN_FROM_SPHERICAL, Triple(Sym(SYMBOL_RADIUS), Copy(Y()), Copy(Z())));
        };
        // The spacing is pi/12, or 15 degrees: 12 steps from pole to pole and 24 round the full
        // turn, so both families are equally dense.
        const auto spacing = [] {
            return NewQuotientObj(Pi(), NewIntObj(12));
        };
        AppendDecl(graph, NewRElem(point(), Equation(Copy(Z()), RangeObj(NewZeroObj(), TwoPi())),
                                   Equation(Copy(Y()), RangeObj(NewZeroObj(), Pi())), spacing()));
        AppendDecl(graph,
                   NewRElem(point(), Equation(Copy(Y()), RangeObj(NewZeroObj(), Pi())),
                            Equation(Copy(Z()), RangeObj(NewZeroObj(), TwoPi())), spacing()));
        return;
    }
    if (kind == KIND_CYLINDRICAL_3D) {
        // The wall has one family, at the full radius, and the floor below it has two.
        AppendDecl(
            graph,
            NewRElem(Call(FN_FROM_CYLINDRICAL, Triple(Sym(SYMBOL_RADIUS), Copy(Y()), Copy(Z()))),
                     Equation(Copy(Y()), RangeObj(NewZeroObj(), TwoPi())),
                     Equation(Copy(Z()), SymRange(SYMBOL_BOTTOM, SYMBOL_TOP)), NewZeroObj()));
        const auto floor = [] {
            return Call(FN_FROM_CYLINDRICAL, Triple(Copy(X()), Copy(Y()), Sym(SYMBOL_BOTTOM)));
        };
        AppendDecl(graph, NewRElem(floor(),
                                   Equation(Copy(X()), RangeObj(NewZeroObj(), Sym(SYMBOL_RADIUS))),
                                   Equation(Copy(Y()), RangeObj(NewZeroObj(), TwoPi())),
                                   NewQuotientObj(Pi(), NewIntObj(6))));
        AppendDecl(graph, NewRElem(floor(), Equation(Copy(Y()), RangeObj(NewZeroObj(), TwoPi())),
                                   Equation(Copy(X()), RangeObj(NewZeroObj(), Sym(SYMBOL_RADIUS))),
                                   NewZeroObj()));
        return;
    }
    AddGrids(graph, kind, X(), Y(), Z());
}

// Answers false when the user leaves the dialog without accepting, and then nothing has been added
// to the graph. With blank slots an empty tag is added without asking.
bool AddTitle(MathObj graph, int32_t kind) {
    (void)kind;
    const int32_t e = GraphDrawMode(graph);
    if (BlankSlots()) {
        Append(graph, NewYElem(nullptr, nullptr, e));
        return true;
    }
    TagTextRecord record;
    // The copy includes the terminating null, five characters in all, so the dialog opens with a
    // proper string.
    std::copy(std::begin(DEFAULT_TITLE), std::end(DEFAULT_TITLE), record.text.begin());
    if (RunTagTextDialog(record) != 1) {
        return false;
    }
    // The last character is overwritten before the buffer is read as a string, so a text that
    // fills it completely cannot be read past its end. It loses its last character instead.
    record.text.back() = '\0';
    const std::string text(record.text.data());
    MathObj tag = nullptr;
    if (IsSolidGraph(graph)) {
        // The title sits over the middle of the box: with WEST at -3 and EAST at 5 its x is (-3 +
        // 5) / 2 = 1. The middle is an expression of the bounds and not a number worked out now.
        tag = NewYElem(
            Triple(NewQuotientObj(NewSumObj(Sym(SYMBOL_WEST), Sym(SYMBOL_EAST)), NewTwoObj()),
                   NewQuotientObj(NewSumObj(Sym(SYMBOL_SOUTH), Sym(SYMBOL_NORTH)), NewTwoObj()),
                   Sym(SYMBOL_TOP)),
            Triple(Sym(SYMBOL_WEST), Sym(SYMBOL_SOUTH), Sym(SYMBOL_BOTTOM)), e);
    } else {
        // In the plane the same middle is taken between LEFT and RIGHT, at the TOP bound.
        tag = NewYElem(
            Pair(NewQuotientObj(NewSumObj(Sym(SYMBOL_LEFT), Sym(SYMBOL_RIGHT)), NewTwoObj()),
                 Sym(SYMBOL_TOP)),
            Pair(Sym(SYMBOL_LEFT), Sym(SYMBOL_BOTTOM)), e);
    }
    AppendRow(tag, graph);
    // The tag's text follows it one indent deeper, where tags look for it.
    MathObj comment = NewTextComment(text.empty() ? " " : text, 0, TAG_TEXT_KIND);
    AppendRow(comment, graph);
    Blk(comment).indent = static_cast<uint8_t>(Blk(tag).indent + 1);
    return true;
}

// Writes the equation as a function that is zero where both sides agree, and puts it among the
// graph's declarations for BuildContour to refer to. It must run before that builder and with the
// same contour counter.
void NewImplicitDifference(MathObj graph) {
    const GraphRoles& r = _graphRoles;
    if (r.equation == nullptr) {
        xThrowError(ImplicitNeedsEquationError);
    }
    const char* res = xGetResString(rid_ImplicitDifferenceString);
    const std::string name = res != nullptr ? res : "diff";
    // A negative counter is taken as 0, as in BuildContour, so the two agree on the number even
    // then.
    const int32_t n = std::max(0, _graphCounters.contours);
    MathObj lhs = GetSubObj(r.equation, 0);
    MathObj rhs = GetSubObj(r.equation, 1);
    // For y = x^2 and a counter of 0 the statement reads diff_0 = y + -(x^2) when the name is
    // diff. The sides are copied, so the user's equation stays whole.
    MathObj difference = Equation(NewSubscriptObj(NewNameObj(name), NewIntObj(n)),
                                  NewSumObj(Copy(lhs), NewNegObj(Copy(rhs))));
    MathObj statement = NewStatementObj(difference);
    // The statement is a helper for the plot, so it is folded from the start.
    Blk(statement).flags |= OBJ_COLLAPSED;
    AppendDecl(graph, statement);
    // Later differences are further elements of the same subscripted name, so the declaration is
    // needed once, with number 0, and is skipped when the graph has it already.
    if (n == 0 && FindDecl(graph, name) == nullptr) {
        (void)DeclareVar(name, CLASS_VARIABLE, graph);
    }
    // The flag is set before the rebuild, so that the new statement is taken in and the contour
    // can find its function.
    _knNeedsRebuild = true;
    RebuildKnowledge(graph);
    // The elements built next name the graph's bound symbols from it.
    SetTheoryImmature(graph);
}

} // namespace qv

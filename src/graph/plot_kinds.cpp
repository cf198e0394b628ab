/*
 * Works out which kind of plot a graph shows by walking its element rows and gathering evidence in
 * the global _graphCounters. ElementKind takes one row, updates the counters and sometimes decides
 * the kind outright; when no row decides, DefaultKind reads the flags that were gathered.
 * InferPlotKind is given what was plotted, while GraphKindOf has to find that too. Both look at
 * plotted rows before axes, grids and titles, and both depend on the counters being cleared first.
 * The remaining functions answer questions about a kind from tables or bits.
 */
#include "graph/plot_kinds.h"

#include <array>
#include <functional>

#include "math/store.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {

// Shared by every scan, so a new one overwrites the flags of the last. The ranges and the point
// refer to objects inside the scanned graph and mustn't be used once those are gone.
GraphCounters _graphCounters;

namespace {

constexpr int32_t CALL_FROM_CYLINDRICAL = 130;
constexpr int32_t CALL_FROM_SPHERICAL = 132;
constexpr int32_t POLAR_FLAG = 1;
constexpr int32_t CYLINDRICAL_FLAG = 2;
constexpr int32_t SPHERICAL_FLAG = 3;
constexpr int32_t MAX_MARK_ROWS = 7;

// Rows an entry doesn't list are zero and so count as independent.
struct KindMarks {
    int32_t kind;
    std::array<uint8_t, MAX_MARK_ROWS> marks;
};

// Rows marked dependent when they have no variable yet, row 0 first.
constexpr std::array<KindMarks, 17> KIND_MARKS = {{
    {KIND_POLAR, {1, 0, 0}},
    {KIND_SPHERICAL_3D, {1, 0, 0, 0}},
    {KIND_CYLINDRICAL_3D, {1, 0, 0, 0}},
    {KIND_SCATTER, {1, 1, 0, 0}},
    {KIND_SCAT_SEMI_LOG_X, {1, 1, 0, 0}},
    {KIND_SCAT_SEMI_LOG, {1, 1, 0, 0}},
    {KIND_SCAT_LOG_LOG, {1, 1, 0, 0}},
    {KIND_POLAR_SCAT, {1, 1, 0, 0}},
    {KIND_THREE_D_SCATTER, {1, 1, 1, 0, 0}},
    {KIND_PARAMETRIC, {1, 1, 0, 1, 0}},
    {KIND_SPACE_CURVE, {1, 1, 1, 0, 1, 0}},
    {KIND_PARAM_SURF, {1, 1, 1, 0, 0, 1, 0}},
    {KIND_COMPLEX_3D, {0, 0, 0, 1, 1}},
    {KIND_DENSITY_2D, {0, 0, 0, 1}},
    {KIND_CONTOUR_2D, {0, 0, 0, 1}},
    {KIND_VECTOR_F, {0, 0, 0, 1}},
    {KIND_ZERO_CONTOUR, {0, 0, 0, 1}},
}};

bool IsCallOf(MathObj obj, int32_t code) {
    return obj != nullptr && ObjType(obj) == OBJ_APPLY && SymbolCodeOf(GetSubObj(obj, 0)) == code;
}

// Null for a position the row doesn't have, so short rows need no separate test; TakeRange and
// Unparen's caller handle the null.
MathObj Slot(MathObj row, int32_t index) {
    return index < SubObjCount(row) ? GetSubObj(row, index) : nullptr;
}

bool HasConstantElement(MathObj matrix) {
    for (int32_t i = 0; i < SubObjCount(matrix); ++i) {
        if (IsConstantWrt(GetSubObj(matrix, i), nullptr)) {
            return true;
        }
    }
    return false;
}

// The graph's element rows, those inside groups with them.
void ForEachElement(MathObj theory, const std::function<void(MathObj)>& visit) {
    // Groups are entered in place, so elements come in the order they stand in the graph. The
    // group's own row isn't visited, and null rows are skipped because the visitors read the type
    // at once.
    for (int32_t i = FirstProp(theory); i < SubObjCount(theory); ++i) {
        MathObj row = GetSubObj(theory, i);
        if (row == nullptr) {
            continue;
        }
        if (ObjType(row) == OBJ_SUB_THEORY) {
            ForEachElement(row, visit);
        } else {
            visit(row);
        }
    }
}

bool IsPlotRow(MathObj row) {
    switch (ObjType(row)) {
    case OBJ_SURFACE:
    case OBJ_VECTOR_FIELD:
    case OBJ_CURVE:
    case OBJ_CONTOUR:
    case OBJ_POINT_SET:
        return true;
    default:
        return false;
    }
}

bool IsFrameRow(MathObj row) {
    const char type = ObjType(row);
    return type == OBJ_AXES || type == OBJ_GRID_LINES || type == OBJ_TITLE_TAG;
}

void TakeRange(MathObj range) {
    GraphCounters& c = _graphCounters;
    if (range == nullptr) {
        return;
    }
    // Keeps the first two different range objects and ignores later ones. They are compared by
    // identity, so the same object met again isn't taken twice, but an equal copy is.
    if (c.firstRange == nullptr) {
        c.firstRange = range;
    } else if (c.secondRange == nullptr && c.firstRange != range) {
        c.secondRange = range;
    }
}

// The kind the element counts and flags give when no element decided it.
int32_t DefaultKind(int32_t what, bool solid) {
    const GraphCounters& c = _graphCounters;
    if (what == WHAT_IMPLICIT) {
        return KIND_IMPLICIT;
    }
    if (what == WHAT_SCAT) {
        // For a scatter plot in 3-D the polar and log flags are ignored. In 2-D polar wins over
        // log: with only logSecond set, the result is KIND_SCAT_SEMI_LOG.
        if (solid) {
            return KIND_THREE_D_SCATTER;
        }
        if (c.polar != 0) {
            return KIND_POLAR_SCAT;
        }
        if (c.logFirst) {
            return c.logSecond ? KIND_SCAT_LOG_LOG : KIND_SCAT_SEMI_LOG_X;
        }
        return c.logSecond ? KIND_SCAT_SEMI_LOG : KIND_SCATTER;
    }
    if (solid) {
        if (c.polar == SPHERICAL_FLAG) {
            return KIND_SPHERICAL_3D;
        }
        if (c.polar == CYLINDRICAL_FLAG) {
            return KIND_CYLINDRICAL_3D;
        }
        return KIND_ILLUM_3D;
    }
    if (what == WHAT_SURFACE || what == WHAT_CONTOUR) {
        return KIND_CONTOUR_2D;
    }
    if (c.polar != 0) {
        return KIND_POLAR;
    }
    if (c.logSecond) {
        return c.logFirst ? KIND_LOG_LOG : KIND_SEMI_LOG;
    }
    return KIND_LINEAR;
}

} // namespace

bool IsScatterKind(int32_t kind) {
    return (kind & KIND_CLASS_MASK) == KIND_CLASS_SCATTER;
}

bool Is3DKind(int32_t kind) {
    return (kind & KIND_BIT_3D) != 0;
}

std::string PlotKindLetters(int32_t kind) {
    switch (kind) {
    case KIND_POLAR:
        // A braced list builds the string from single characters, as the Greek letters are
        // character constants. Kinds not named here get three letters, the 2-D line kinds among
        // them.
        return {'r', THETA_CHAR};
    case KIND_PARAMETRIC:
        return "xytr";
    case KIND_DENSITY_2D:
        return "xyD";
    case KIND_CONTOUR_2D:
        return "xyA";
    case KIND_VECTOR_F:
        return "xyF";
    case KIND_ZERO_CONTOUR:
        return "xy0";
    case KIND_SCATTER:
    case KIND_SCAT_SEMI_LOG_X:
    case KIND_SCAT_SEMI_LOG:
    case KIND_SCAT_LOG_LOG:
        return "xyn";
    case KIND_POLAR_SCAT:
        return {'r', THETA_CHAR, 'n'};
    case KIND_SPHERICAL_3D:
        return {'r', THETA_CHAR, PHI_CHAR};
    case KIND_CYLINDRICAL_3D:
        return {'r', THETA_CHAR, 'z'};
    case KIND_SPACE_CURVE:
        return "xyztr";
    case KIND_PARAM_SURF:
        return "xyzstr";
    case KIND_VECTOR_F_3D:
        return "xyzF";
    case KIND_COMPLEX_3D:
        return "RIyx";
    case KIND_THREE_D_SCATTER:
        return "xyzn";
    default:
        return "xyz";
    }
}

bool DefaultDependentMark(int32_t kind, int32_t row, int32_t independents) {
    if (row < 0 || row >= MAX_MARK_ROWS) {
        return false;
    }
    // An entry in the table settles the matter, whatever the number of independents. For other
    // kinds the rows after the independents are dependent: with two of them, rows 0 and 1 are
    // unmarked and row 2 is marked.
    for (const KindMarks& entry : KIND_MARKS) {
        if (entry.kind == kind) {
            return entry.marks[static_cast<size_t>(row)] != 0;
        }
    }
    return row >= independents;
}

bool DependentMarksEditable(int32_t kind) {
    switch (kind) {
    case KIND_LINEAR:
    case KIND_SEMI_LOG_X:
    case KIND_SEMI_LOG:
    case KIND_LOG_LOG:
    case KIND_POLAR:
    case KIND_COLOR_3D:
    case KIND_ILLUM_3D:
    case KIND_SPHERICAL_3D:
    case KIND_CYLINDRICAL_3D:
        return true;
    default:
        return false;
    }
}

void ClearGraphCounters(bool counts) {
    GraphCounters& c = _graphCounters;
    if (counts) {
        c = GraphCounters{};
        return;
    }
    // Forgets what was learned about ranges, point and coordinates but keeps the element counts,
    // which GraphKindOf doesn't need reset.
    c.firstRange = nullptr;
    c.secondRange = nullptr;
    c.firstPoint = nullptr;
    c.polar = 0;
    c.logFirst = false;
    c.logSecond = false;
}

// Adds one row's evidence and returns a kind, or 0 when this row doesn't settle it. The point is
// carried from row to row in firstPoint, so the result depends on the rows seen before and on the
// counters being cleared at the start of a scan.
int32_t ElementKind(int32_t what, bool solid, MathObj row) {
    GraphCounters& c = _graphCounters;
    MathObj point = Slot(row, 1);
    if (c.firstPoint == nullptr) {
        c.firstPoint = point;
    }
    switch (ObjType(row)) {
    case OBJ_SURFACE:
        ++c.surfaces;
        TakeRange(Slot(row, 2));
        TakeRange(Slot(row, 3));
        break;
    case OBJ_VECTOR_FIELD:
        ++c.fields;
        break;
    case OBJ_CURVE:
        ++c.lines;
        TakeRange(Slot(row, 2));
        break;
    case OBJ_CONTOUR:
        ++c.contours;
        TakeRange(Slot(row, 2));
        TakeRange(Slot(row, 3));
        break;
    case OBJ_GRID_LINES:
        TakeRange(Slot(row, 2));
        TakeRange(Slot(row, 3));
        break;
    case OBJ_AXES:
        TakeRange(Slot(row, 2));
        // Axes and titles have no plotted point in child 1, so it is dropped if this row has just
        // supplied it; a point from an earlier row stays.
        if (c.firstPoint == point) {
            c.firstPoint = nullptr;
        }
        break;
    case OBJ_TITLE_TAG:
        if (c.firstPoint == point) {
            c.firstPoint = nullptr;
        }
        break;
    case OBJ_POINT_SET:
        ++c.scatters;
        if (c.firstPoint == point && point != nullptr) {
            const bool matrix = ObjType(point) == OBJ_MATRIX;
            // Plain data says nothing about the coordinates. Only a point that varies, and if it
            // is a matrix has one row with no constant element, is kept as evidence; otherwise the
            // next row may supply one.
            if (IsConstantWrt(point, nullptr) ||
                (matrix && (GetMatrixDims(point).rows != 1 || HasConstantElement(point)))) {
                c.firstPoint = nullptr;
            }
        }
        break;
    default:
        break;
    }
    // In these 2-D cases the row's type alone decides, before its point is looked at.
    if (!solid && (what == WHAT_AXES || what == WHAT_GRIDS || what == WHAT_TITLE)) {
        if (ObjType(row) == OBJ_SURFACE) {
            return KIND_DENSITY_2D;
        }
        if (ObjType(row) == OBJ_CONTOUR) {
            return KIND_CONTOUR_2D;
        }
    }
    MathObj p = Unparen(c.firstPoint);
    if (p == nullptr) {
        return 0;
    }
    if (ObjType(p) == OBJ_APPLY) {
        const int32_t code = SymbolCodeOf(GetSubObj(p, 0));
        // In 2-D any function call around the point counts as polar, whichever function it is. In
        // 3-D only the two known conversions set the flag.
        if (!solid) {
            c.polar = POLAR_FLAG;
        } else if (code == CALL_FROM_CYLINDRICAL) {
            c.polar = CYLINDRICAL_FLAG;
        } else if (code == CALL_FROM_SPHERICAL) {
            c.polar = SPHERICAL_FLAG;
        }
        // The call's argument replaces the stored point, so later rows see the inner point and the
        // log test below looks at the real coordinates.
        p = Unparen(GetSubObj(p, 1));
        c.firstPoint = p;
    }
    if (p != nullptr && ObjType(p) == OBJ_MATRIX && SubObjCount(p) >= 2) {
        // Once set, a log flag stays for the rest of the scan. A point (x, log10(y)) sets only
        // logSecond, which DefaultKind turns into KIND_SEMI_LOG for a line.
        c.logFirst = c.logFirst || IsCallOf(Unparen(GetSubObj(p, 0)), LOG10_CODE);
        c.logSecond = c.logSecond || IsCallOf(Unparen(GetSubObj(p, 1)), LOG10_CODE);
    }
    // A curve whose point is a bare variable, not a pair of coordinates, is taken as parametric.
    if (p != nullptr && ObjType(p) == OBJ_VAR && ObjType(row) == OBJ_CURVE) {
        return solid ? KIND_SPACE_CURVE : KIND_PARAMETRIC;
    }
    return 0;
}

int32_t InferPlotKind(MathObj graph, int32_t what) {
    const bool solid = ObjType(graph) == OBJ_GRAPH_3D;
    ClearGraphCounters(true);
    int32_t kind = 0;
    const auto visit = [&kind, what, solid](MathObj row) {
        const int32_t k = ElementKind(what, solid, row);
        // The first row that decides wins, but later rows are still passed to ElementKind so that
        // the counters cover the whole graph.
        if (kind == 0) {
            kind = k;
        }
    };
    ForEachElement(graph, [&visit](MathObj row) {
        if (IsPlotRow(row)) {
            visit(row);
        }
    });
    ForEachElement(graph, [&visit](MathObj row) {
        if (IsFrameRow(row)) {
            visit(row);
        }
    });
    // Tested only after both walks, so the counters are filled for this case as well.
    if (what == WHAT_IMPLICIT) {
        return KIND_IMPLICIT;
    }
    // A field is drawn over the graph's own axes whatever its curves and surfaces are (in
    // cylindrical coordinates, or a parametric curve): each axis carries an independent.
    if (what == WHAT_FIELD) {
        return solid ? KIND_VECTOR_F_3D : KIND_VECTOR_F;
    }
    return kind != 0 ? kind : DefaultKind(what, solid);
}

bool GraphKindOf(MathObj graph, int32_t& what, int32_t& kind) {
    const bool solid = ObjType(graph) == OBJ_GRAPH_3D;
    // Drops flags left by an earlier graph, which would otherwise feed into ElementKind and
    // DefaultKind.
    ClearGraphCounters(false);
    bool found = false;
    bool scatter = false;
    const auto visit = [&](MathObj row) {
        scatter = scatter || ObjType(row) == OBJ_POINT_SET;
        // Tries each plot type in turn until ElementKind accepts the row. Repeating the call adds
        // to the element counts each time, so don't read them as numbers of elements afterwards.
        for (int32_t w = WHAT_GRAPH; w <= WHAT_TITLE && !found; ++w) {
            const int32_t k = ElementKind(w, solid, row);
            if (k != 0) {
                what = w;
                kind = k;
                found = true;
            }
        }
    };
    ForEachElement(graph, [&](MathObj row) {
        // The walk can't be stopped early, so the remaining rows are passed over once an answer is
        // found.
        if (!found && IsPlotRow(row)) {
            visit(row);
        }
    });
    ForEachElement(graph, [&](MathObj row) {
        if (!found && IsFrameRow(row)) {
            visit(row);
        }
    });
    if (found) {
        return true;
    }
    // Point sets of plain data decide nothing in ElementKind; their kind comes from the flags
    // gathered on the way.
    if (scatter) {
        what = WHAT_SCAT;
        kind = DefaultKind(WHAT_SCAT, solid);
        return true;
    }
    // The caller still gets a usable plot type, but kind is 0 and the false result says that
    // nothing in the graph decided it.
    what = solid ? WHAT_SURFACE : WHAT_LINE;
    kind = 0;
    return false;
}

// Adds to the present counts, with elements inside groups included. Call ClearGraphCounters(true)
// first to get the numbers of this graph alone.
void CountGraphElements(MathObj graph) {
    GraphCounters& c = _graphCounters;
    ForEachElement(graph, [&c](MathObj row) {
        switch (ObjType(row)) {
        case OBJ_SURFACE:
            ++c.surfaces;
            break;
        case OBJ_VECTOR_FIELD:
            ++c.fields;
            break;
        case OBJ_CURVE:
            ++c.lines;
            break;
        case OBJ_CONTOUR:
            ++c.contours;
            break;
        case OBJ_POINT_SET:
            ++c.scatters;
            break;
        default:
            break;
        }
    });
}

} // namespace qv

/*
 * Turns the dragged row into content of the graph under the pointer. GraphHitFromRoot searches the
 * notebook's rows for that graph; a probe only toggles the graph's box as feedback, while a real
 * drop makes the point relative to the box and goes on to DropOnGraph. There the row's type
 * decides: a comment becomes a tag with a label, another graph has its plot elements copied, and a
 * statement or conclusion goes to DropExpression. Both the search and the drop take the row from
 * the current selection through DraggedRow, so the selection must stay as it is between them.
 */
#include "dispatch/graph_drop.h"

#include <algorithm>
#include <array>
#include <vector>

#include "dispatch/drag_drop.h"
#include "display/disp_metrics.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "graph/drop_elements.h"
#include "graph/graph_geometry.h"
#include "graph/graph_rows.h"
#include "graph/new_graph.h"
#include "graph/new_rows_record.h"
#include "graph/recompute.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/selection_hidden.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/theory.h"
#include "math/theory_scope.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"

namespace qv {

namespace {

constexpr int32_t SIXTEENTHS = 16;

// The bound symbols of the two kinds of graph, in corresponding order.
constexpr std::array<int32_t, 4> BOUNDS_2D = {SYMBOL_LEFT, SYMBOL_RIGHT, SYMBOL_BOTTOM, SYMBOL_TOP};
// MapBounds pairs the two tables by index, so 2-D bottom and top become south and north: the
// second coordinate stays the second one. Reordering one table alone would swap axes.
constexpr std::array<int32_t, 4> BOUNDS_3D = {SYMBOL_WEST, SYMBOL_EAST, SYMBOL_SOUTH, SYMBOL_NORTH};

// The flag is set first so that the rebuild takes the new rows in, and the graph is recomputed
// only after that, from the rebuilt knowledge.
void RedrawDropTarget(MathObj graph) {
    _knNeedsRebuild = true;
    RebuildKnowledge(graph);
    RecomputeGraph(graph);
    InvalObj(graph);
    SetNotebookChanged();
}

// A copy of the comment right after row, one outline level deeper: the tag's label.
void AppendLabel(MathObj comment, MathObj row) {
    MathObj label = DupObj(comment);
    // The copy carries the flags of the dragged comment; a hidden one would give a label that does
    // not show.
    Blk(label).flags &= static_cast<uint8_t>(~OBJ_HIDDEN);
    InsertRowAfter(label, row);
    Blk(label).indent = static_cast<uint8_t>(Blk(row).indent + 1);
    InvalObj(label);
}

// A comment becomes a tag at the drop point, anchored at the lower left corner of the plot.
void DropComment(MathObj graph, MathObj comment, double fx, double fy) {
    // Builds low + f * (high - low) from the bound symbols instead of numbers. With f = 0.25 on
    // the horizontal axis this is left + 0.25 * (right - left).
    const auto at = [](int32_t low, int32_t high, double f) {
        MathObj span = NewDiffObj(SpecialSymbolObj(high), SpecialSymbolObj(low));
        return NewSumObj(SpecialSymbolObj(low), NewProductObj(NewRealObj(f), span));
    };
    MathObj position = nullptr;
    MathObj anchor = nullptr;
    if (ObjType(graph) == OBJ_GRAPH_3D) {
        // A screen point has two fractions for three axes, so fx serves both west-east and
        // south-north, and fy gives the height. Screen y grows downward, hence 1 - fy: a drop at
        // the upper edge has fy = 0 and lands at the top bound.
        position =
            NewRowVector3Obj(at(SYMBOL_WEST, SYMBOL_EAST, fx), at(SYMBOL_SOUTH, SYMBOL_NORTH, fx),
                             at(SYMBOL_BOTTOM, SYMBOL_TOP, 1 - fy));
        anchor = NewRowVector3Obj(SpecialSymbolObj(SYMBOL_WEST), SpecialSymbolObj(SYMBOL_SOUTH),
                                  SpecialSymbolObj(SYMBOL_BOTTOM));
    } else {
        position = NewRowVector2Obj(at(SYMBOL_LEFT, SYMBOL_RIGHT, fx),
                                    at(SYMBOL_BOTTOM, SYMBOL_TOP, 1 - fy));
        anchor = NewRowVector2Obj(SpecialSymbolObj(SYMBOL_LEFT), SpecialSymbolObj(SYMBOL_BOTTOM));
    }
    MathObj tag = NewYElem(position, anchor, GraphDrawMode(graph));
    // The tag must be a row of the graph before AppendLabel can insert the label after it and take
    // its indent.
    AppendRow(tag, graph);
    AppendLabel(comment, tag);
    RedrawDropTarget(graph);
}

// The bound symbols of one kind of graph replaced by those of the other.
MathObj MapBounds(MathObj obj, bool to3D) {
    return MapObjTree(obj, [to3D](MathObj o) {
        const int32_t code = ObjType(o) == OBJ_VAR ? SymbolCodeOf(o) : 0;
        const auto& from = to3D ? BOUNDS_2D : BOUNDS_3D;
        const auto& to = to3D ? BOUNDS_3D : BOUNDS_2D;
        for (size_t i = 0; i < from.size(); ++i) {
            if (code == from[i]) {
                // MapObjTree hands over ownership of o, so a replaced symbol is disposed of here
                // and the new one returned in its place.
                DisposeObj(o);
                return SpecialSymbolObj(to[i]);
            }
        }
        return o;
    });
}

// A point of the other dimension: a vector keeps its first two components (and gains a 0 in
// 3-D); anything else stands for a vector and gives its subscripted components.
MathObj ConvertPoint(MathObj point, bool to3D) {
    // The point is freed on return, which is why its components are duplicated and not moved. For
    // 3-D, (x, y) becomes (x, y, 0); for 2-D, (x, y, z) becomes (x, y); a plain p becomes the pair
    // of p with subscripts 1 and 2.
    OwnedObj owned(point);
    const MatrixDims dims = GetMatrixDims(point);
    const bool vector = ObjType(point) == OBJ_MATRIX && (dims.rows == 1 || dims.columns == 1) &&
                        dims.rows * dims.columns >= 2;
    MathObj a = nullptr;
    MathObj b = nullptr;
    if (vector) {
        a = DupObj(GetSubObj(point, 0));
        b = DupObj(GetSubObj(point, 1));
    } else {
        a = NewSubscriptObj(DupObj(point), NewIntObj(1));
        b = NewSubscriptObj(DupObj(point), NewIntObj(2));
    }
    return to3D ? NewRowVector3Obj(a, b, NewZeroObj()) : NewRowVector2Obj(a, b);
}

bool IsCopiedElem(MathObj row) {
    switch (ObjType(row)) {
    case OBJ_SURFACE:
    case OBJ_VECTOR_FIELD:
    case OBJ_CURVE:
    case OBJ_CONTOUR:
    case OBJ_POINT_SET:
    case OBJ_TITLE_TAG:
        return true;
    default:
        return false;
    }
}

// The rows of a tag's outline group that are comments: its labels.
std::vector<MathObj> TagLabels(MathObj source, int32_t index) {
    std::vector<MathObj> labels;
    const uint8_t indent = Blk(GetSubObj(source, index)).indent;
    for (int32_t i = index + 1; i < SubObjCount(source); ++i) {
        MathObj row = GetSubObj(source, i);
        // The group ends at the first row that is not deeper than the tag. With the tag at indent
        // 1 and the rows after it at 2, 2, 1, only the first two are looked at.
        if (row == nullptr || Blk(row).indent <= indent) {
            break;
        }
        if (ObjType(row) == OBJ_COMMENT) {
            labels.push_back(row);
        }
    }
    return labels;
}

// Another graph's plot elements copied into the target, converted to its dimension.
void DropGraph(MathObj graph, MathObj source) {
    const bool to3D = ObjType(graph) == OBJ_GRAPH_3D;
    const bool convert = ObjType(source) != ObjType(graph);
    for (int32_t i = FirstProp(source); i < SubObjCount(source); ++i) {
        MathObj row = GetSubObj(source, i);
        if (row == nullptr || !IsPlotElem(row) || !IsCopiedElem(row)) {
            continue;
        }
        // Each redraw below rebuilds knowledge, which leaves no theory current; the bound
        // symbols of the conversion are the target's.
        SetTheoryImmature(graph);
        OwnedObj copy(DupObj(row));
        if (convert) {
            const bool field = ObjType(row) == OBJ_VECTOR_FIELD;
            for (int32_t c = FirstSubObjIndex(copy.get()); c < SubObjCount(copy.get()); ++c) {
                // The child is detached first because the conversions take ownership of it;
                // SetSubObj then puts the result back in the same slot.
                MathObj child = DetachSubObj(copy.get(), c);
                if (child == nullptr) {
                    continue;
                }
                child = MapBounds(child, to3D);
                // Slot 1, and slot 2 of a vector field as well, is converted as a point; the other
                // children only have their bound symbols exchanged.
                if (c == 1 || (field && c == 2)) {
                    child = ConvertPoint(child, to3D);
                }
                SetSubObj(copy.get(), c, child);
            }
        }
        MathObj added = copy.release();
        AppendRow(added, graph);
        if (ObjType(row) == OBJ_TITLE_TAG) {
            // Each label goes in after the one before, which keeps the source's order; inserting
            // them all right after the tag would reverse it. AppendLabel returns nothing, so the
            // new label is found again by its index.
            MathObj last = added;
            for (MathObj label : TagLabels(source, i)) {
                AppendLabel(label, last);
                last = GetSubObj(graph, IndexInParent(last) + 1);
            }
        }
        FlushKnowledge();
        RedrawDropTarget(graph);
    }
    RefreshNotebook();
}

// The first selection entry's row, when it is one a graph takes: a comment, a statement or
// conclusion whose row or whole expression is selected, or another graph.
MathObj DraggedRow(MathObj graph) {
    if (CurrentSelList() == nullptr || CurrentSelList()[0].obj == nullptr) {
        return nullptr;
    }
    MathObj selected = CurrentSelList()[0].obj;
    MathObj row = RowOf(selected);
    // A graph cannot be dropped on itself, nor a row on the graph it already belongs to. DropGraph
    // relies on this: it appends to the target while it walks the source.
    if (row == nullptr || row == graph || GraphOf(row) == graph) {
        return nullptr;
    }
    if (IsGraphObj(row) || ObjType(row) == OBJ_COMMENT) {
        return selected == row ? row : nullptr;
    }
    if (ObjType(row) != OBJ_STATEMENT && ObjType(row) != OBJ_CONCLUSION) {
        return nullptr;
    }
    // For the statement y = x^2, selecting the row or the whole equation qualifies, but selecting
    // just x^2 does not.
    return selected == row || selected == StatementExpr(row) ? row : nullptr;
}

// Finds the graph under the point among parent's rows, searching declaration holders; true
// when one takes the drag.
bool GraphClickHit(MathObj parent, oPoint point, bool drop) {
    for (int32_t i = FirstProp(parent); i < SubObjCount(parent); ++i) {
        MathObj row = GetSubObj(parent, i);
        if (row == nullptr || (Blk(row).flags & OBJ_HIDDEN) != 0) {
            continue;
        }
        if (IsGraphObj(row)) {
            const oZone box = ObjAbsBox(row);
            if (!oPtInZone(box, point)) {
                continue;
            }
            SetGraphGeometry(row);
            const oZone frame = _graphGeom.frame;
            // Points in the box but right of or below the frame are refused, and the search of
            // these rows ends. Points left of or above the frame pass, and DropOnGraph clamps them
            // to the edge.
            if (point.x >= frame.right || point.y >= frame.bottom || DraggedRow(row) == nullptr) {
                return false;
            }
            if (drop) {
                DropOnGraph(row, oPoint{point.x - box.left, point.y - box.top});
            } else {
                ToggleFeedback(box);
            }
            return true;
        }
        if (ObjType(row) == OBJ_SUB_THEORY && GraphClickHit(row, point, drop)) {
            return true;
        }
    }
    return false;
}

} // namespace

MathObj MapObjTree(MathObj obj, const std::function<MathObj(MathObj)>& f) {
    if (obj == nullptr) {
        return nullptr;
    }
    // f runs before the children are visited, so the children of a replacement are mapped too. A
    // null result from f ends that branch and leaves its slot null.
    MathObj mapped = f(obj);
    if (mapped == nullptr) {
        return nullptr;
    }
    for (int32_t i = FirstSubObjIndex(mapped); i < SubObjCount(mapped); ++i) {
        MathObj child = DetachSubObj(mapped, i);
        if (child != nullptr) {
            SetSubObj(mapped, i, MapObjTree(child, f));
        }
    }
    return mapped;
}

void DropOnGraph(MathObj graph, oPoint point) {
    if (graph == nullptr || !IsGraphObj(graph)) {
        return;
    }
    MathObj row = DraggedRow(graph);
    if (row == nullptr) {
        return;
    }
    FlushKnowledge();
    const oZone frame = GraphFrame(graph);
    // Frame coordinates are scaled by scale / 16, and a scale that is not positive counts as 16,
    // which leaves them unchanged. With scale 32 a frame from 160 to 480 starts at 320 and is 640
    // wide, so x = 480 gives fx = 0.25.
    const int32_t scale = _dispMetrics[M_SCALE] > 0 ? _dispMetrics[M_SCALE] : SIXTEENTHS;
    const double left = static_cast<double>(frame.left) * scale / SIXTEENTHS;
    const double top = static_cast<double>(frame.top) * scale / SIXTEENTHS;
    const double width = static_cast<double>(frame.right - frame.left) * scale / SIXTEENTHS;
    const double height = static_cast<double>(frame.bottom - frame.top) * scale / SIXTEENTHS;
    // Clamping keeps a drop outside the frame on its edge; a frame without width or height gives
    // the middle, 0.5, and avoids a division by zero.
    const double fx = width > 0 ? std::clamp((point.x - left) / width, 0.0, 1.0) : 0.5;
    const double fy = height > 0 ? std::clamp((point.y - top) / height, 0.0, 1.0) : 0.5;
    const SelectionHidden hidden;
    {
        const TheoryScope scope(graph);
        if (ObjType(row) == OBJ_COMMENT) {
            UndoReset();
            // The record is made before the first row is added and lives until the drop is done,
            // so it spans all the additions.
            const NewRowsRecord record(graph);
            DropComment(graph, row, fx, fy);
        } else if (IsGraphObj(row)) {
            UndoReset();
            const NewRowsRecord record(graph);
            DropGraph(graph, row);
        } else {
            DropExpression(graph, row);
        }
    }
}

bool GraphHitFromRoot(oPoint point, bool perform) {
    if (CurrentNotebook() == nullptr || CurrentNotebook()->root == nullptr) {
        return false;
    }
    return GraphClickHit(CurrentNotebook()->root, point, perform);
}

} // namespace qv

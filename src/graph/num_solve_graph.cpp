/*
 * Checks that four objects form a numeric solution's graph, then rewrites that graph for a new
 * equation by replacing children of its rows in place. The rows must pass ReadNumSolveGraph first,
 * because the update writes to fixed child positions without testing them again.
 */
#include "graph/num_solve_graph.h"

#include "display/invalidate.h"
#include "graph/graph_image.h"
#include "graph/graph_ranges.h"
#include "graph/new_graph.h"
#include "math/equiv.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/theory_scope.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/graph_objects.h"
#include "numeric/evaluate.h"

namespace qv {

namespace {

// Built-in symbols of the graph's horizontal bounds.

void ReplaceChild(MathObj parent, int32_t index, MathObj child) {
    // The old child is detached before its place is filled and disposed of last; a null one needs
    // no disposal.
    MathObj old = DetachSubObj(parent, index);
    SetSubObj(parent, index, child);
    if (old != nullptr) {
        DisposeObj(old);
    }
}

// Three children are required because the update replaces children 1 and 2 of each row.
bool IsElemOf(MathObj elem, char type, MathObj graph) {
    return elem != nullptr && ObjType(elem) == type && SubObjCount(elem) >= 3 &&
           GraphOf(elem) == graph;
}

} // namespace

bool ReadNumSolveGraph(MathObj graph, MathObj left, MathObj right, MathObj solution,
                       NumSolveGraph& out) {
    if (graph == nullptr || !IsGraphObj(graph) || !IsElemOf(left, OBJ_CURVE, graph) ||
        !IsElemOf(right, OBJ_CURVE, graph) || !IsElemOf(solution, OBJ_POINT_SET, graph)) {
        return false;
    }
    out = NumSolveGraph{graph, left, right, solution};
    return true;
}

void UpdateNumSolveGraph(const NumSolveGraph& g, MathObj x, MathObj range, MathObj equation,
                         MathObj root) {
    const TheoryScope scope(g.graph);
    ReplaceChild(g.graph, GraphSettingsIndex(g.graph) + GRAPH_X_RANGE, DupObj(range));
    // Builds a new tree at each call, since each curve row needs a range of its own to hold and
    // later dispose of.
    const auto span = [x] {
        return NewEqualObj(
            DupObj(x), NewRangeObj(SpecialSymbolObj(SYMBOL_LEFT), SpecialSymbolObj(SYMBOL_RIGHT)));
    };
    MathObj lhs = GetSubObj(equation, 0);
    MathObj rhs = GetSubObj(equation, 1);
    ReplaceChild(g.left, 1, NewRowVector2Obj(DupObj(x), DupObj(lhs)));
    ReplaceChild(g.left, 2, span());
    ReplaceChild(g.right, 1, NewRowVector2Obj(DupObj(x), DupObj(rhs)));
    ReplaceChild(g.right, 2, span());
    // The height comes from the left side with x replaced by the root, so the point lies on the
    // first curve.
    MathObj height = CalcToObj(ReplaceAllObj(DupObj(lhs), x, root));
    ReplaceChild(g.solution, 1, NewRowVector2Obj(DupObj(root), height));
    ReplaceChild(g.solution, 2, NewPlaceholderObj());
    // Scaling comes after all the rows are rewritten, so that it works from the new curves and
    // point.
    AutoScaleGraph(g.graph);
    RedrawObj(g.graph);
    ResetGraphSamples(g.graph);
    ImageOneGraph(g.graph);
}

} // namespace qv

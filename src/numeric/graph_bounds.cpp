/*
 * Gives a graph's bound symbols their values by walking outwards from _curTheory to the nearest
 * graph, choosing an axis and side from the code, and evaluating that end of the range through the
 * caller's valueOf. That callback may meet another bound symbol and come back here, so a shared
 * depth counter limits the nesting. Whatever cannot be answered is NaN.
 */
#include "numeric/graph_bounds.h"

#include <cmath>
#include <limits>

#include "math/knowledge.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv {
namespace {

// The range children of a graph: x, y (and z) from this index on.
constexpr int32_t GRAPH_2D_RANGES = 82;
// The axis is added to the first index: y is child 83 in a 2D graph, z is child 112 in a 3D one.
constexpr int32_t GRAPH_3D_RANGES = 110;
// A range end may itself use bounds; deeper than this it has no value.
constexpr int32_t MAX_BOUND_DEPTH = 4;
constexpr double NO_VALUE = std::numeric_limits<double>::quiet_NaN();

constexpr int32_t LEFT = 64;
constexpr int32_t RIGHT = 65;
constexpr int32_t BOTTOM = 66;
constexpr int32_t TOP = 67;
// The high end comes first in this pair, unlike the others, so the side cannot be read from
// whether a code is odd.
constexpr int32_t EAST = 68;
constexpr int32_t WEST = 69;
constexpr int32_t SOUTH = 70;
constexpr int32_t NORTH = 71;

// How many range ends are being evaluated at this moment, one inside another.
int32_t depth = 0;

MathObj EnclosingGraph() {
    for (MathObj t = _curTheory; t != nullptr; t = ParentTheory(t)) {
        if (ObjType(t) == OBJ_GRAPH_2D || ObjType(t) == OBJ_GRAPH_3D) {
            return t;
        }
    }
    return nullptr;
}

// The value of one end (0 low, 1 high) of the graph's range on `axis`.
double RangeEnd(MathObj graph, int32_t axis, int32_t side, double (*valueOf)(MathObj)) {
    const int32_t first = ObjType(graph) == OBJ_GRAPH_3D ? GRAPH_3D_RANGES : GRAPH_2D_RANGES;
    MathObj range = Child(graph, first + axis);
    // A range end that refers to itself stops here: four nested evaluations run, and the fifth
    // gives NaN.
    if (range == nullptr || ObjType(range) != OBJ_RANGE || depth >= MAX_BOUND_DEPTH) {
        return NO_VALUE;
    }
    struct Deeper {
        Deeper() { ++depth; }
        // Runs also when valueOf throws, so a failed evaluation does not use up depth for later
        // ones.
        ~Deeper() { --depth; }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;
        Deeper(Deeper&&) = delete;
        Deeper& operator=(Deeper&&) = delete;
    } deeper;
    MathObj end = Child(range, side);
    return end != nullptr ? valueOf(end) : NO_VALUE;
}

} // namespace

double GraphBoundValue(int32_t code, double (*valueOf)(MathObj)) {
    MathObj graph = EnclosingGraph();
    if (graph == nullptr) {
        return NO_VALUE;
    }
    const bool solid = ObjType(graph) == OBJ_GRAPH_3D;
    switch (code) {
    case LEFT:
    case RIGHT:
        return solid ? NO_VALUE : RangeEnd(graph, 0, code == RIGHT ? 1 : 0, valueOf);
    case BOTTOM:
    case TOP:
        // The vertical axis is y in a 2D graph but z in a 3D one.
        return RangeEnd(graph, solid ? 2 : 1, code == TOP ? 1 : 0, valueOf);
    case WEST:
    case EAST:
        return solid ? RangeEnd(graph, 0, code == EAST ? 1 : 0, valueOf) : NO_VALUE;
    case SOUTH:
    case NORTH:
        return solid ? RangeEnd(graph, 1, code == NORTH ? 1 : 0, valueOf) : NO_VALUE;
    default: {
        // Half the mean of the x and y widths: x from -2 to 2 and y from -1 to 1 give (4 + 2) / 4
        // = 1.5. Reversed ends do no harm, and one NaN end makes the result NaN.
        const double a = RangeEnd(graph, 0, 0, valueOf);
        const double b = RangeEnd(graph, 0, 1, valueOf);
        const double c = RangeEnd(graph, 1, 0, valueOf);
        const double d = RangeEnd(graph, 1, 1, valueOf);
        return (std::fabs(a - b) + std::fabs(c - d)) / 4;
    }
    }
}

} // namespace qv

#pragma once

// The companion graph of a numeric solution: the two sides of the equation drawn as curves
// over the solving range, and the solution marked on the first.

#include "math/forward.h"

namespace qv {

struct NumSolveGraph {
    MathObj graph = nullptr;
    // Curves of the left and the right side, and the point set of the solution.
    MathObj left = nullptr;
    MathObj right = nullptr;
    MathObj solution = nullptr;
};

// The parts of the graph, from a conclusion's contingencies 2 to 5; false (and nothing
// filled) unless they are a 2-D or 3-D graph, two curves and a point set of that graph.
[[nodiscard]] bool ReadNumSolveGraph(MathObj graph, MathObj left, MathObj right, MathObj solution,
                                     NumSolveGraph& out);
// Rewrites the graph for the equation solved over `range` (a : b) in x with the answer
// `root` (each borrowed): the x range, both curves, the solution point; then fits the ranges,
// computes the graph again and draws it in every view.
void UpdateNumSolveGraph(const NumSolveGraph& g, MathObj x, MathObj range, MathObj equation,
                         MathObj root);

} // namespace qv

#pragma once

// The one evaluator every plot element samples through: the element's point expression is
// compiled once per drawing for its running variables (a curve's range variable, a grid's
// two, a family's line and family variables), and each point is evaluated by the program
// (the interpreter where the program cannot give its value) into a PlotPoint. Values are
// the interpreter's, bit for bit, and a point costs no heap allocation.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "math/forward.h"
#include "notebook/graph_objects.h"
#include "numeric/compiled_eval.h"

namespace qv {

class PlotSampler {
public:
    // Points of `dimension` components (2 in a 2-D graph, 3 in a 3-D one); the objects are
    // borrowed and must outlive the sampler. Null expression or variables: every point has
    // no value.
    PlotSampler(MathObj point, std::span<const MathObj> vars, int32_t dimension);

    // Evaluates into the point unless it is computed already; errors propagate.
    void evaluate(std::span<const double> values, PlotPoint& point);
    // The components at the values, unnormalised.
    void values(std::span<const double> values, std::array<double, 3>& out);

    [[nodiscard]] bool compiled() const { return program_ != nullptr && program_->compiled(); }
    [[nodiscard]] int32_t dimension() const { return dimension_; }

private:
    std::unique_ptr<CompiledExpr> program_;
    int32_t variables_ = 0;
    int32_t dimension_ = 2;
};

} // namespace qv

/*
 * Compiles a point expression once for its variables, then runs that program for each set of
 * values and stores the result as a plot point. With no program to run, the components come out as
 * NaN.
 */
#include "graph/plot_sampler.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "graph/plot_coords.h"
#include "x11/process_services.h"

namespace qv {

PlotSampler::PlotSampler(MathObj point, std::span<const MathObj> vars, int32_t dimension)
    : variables_(static_cast<int32_t>(vars.size()))
    , dimension_(std::clamp(dimension, 1, CompiledExpr::MAX_DIMENSION)) {
    if (point != nullptr && !vars.empty()) {
        program_ = CompiledExpr::ForSampling(point, vars, dimension_);
    }
}

void PlotSampler::values(std::span<const double> at, std::array<double, 3>& out) {
    out = {0, 0, 0};
    if (program_ == nullptr) {
        out.fill(std::numeric_limits<double>::quiet_NaN());
        return;
    }
    // Slots the caller leaves unfilled stay 0, and surplus values are cut off, so the program
    // reads a full-sized array.
    std::array<double, CompiledExpr::MAX_VARIABLES> in{};
    std::copy_n(at.begin(), std::min<size_t>(at.size(), in.size()), in.begin());
    program_->evaluate(in.data(), out.data());
}

void PlotSampler::evaluate(std::span<const double> at, PlotPoint& point) {
    if ((point.flags & POINT_COMPUTED) != 0) {
        return;
    }
    NotePlotPointEvaluation();
    std::array<double, 3> v{};
    // A span shorter than the variable count would be read past its end here, so it goes through
    // the padded copy in values().
    if (program_ != nullptr && std::ssize(at) >= variables_) {
        // The program reads only its own variables' values: no copy per point.
        program_->evaluate(at.data(), v.data());
    } else {
        values(at, v);
    }
    StorePlotPoint(v[0], v[1], dimension_ == 3 ? v[2] : 0, point);
    xCheckAbort();
}

} // namespace qv

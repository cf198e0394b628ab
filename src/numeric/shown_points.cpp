#include "numeric/shown_points.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "numeric/shown_kinks.h"
#include "numeric/shown_peaks.h"
#include "numeric/shown_poles.h"
#include "numeric/shown_steps.h"
#include "numeric/trial_binding.h"

namespace qv {

namespace {

// Points this many doubles apart are one point read twice.
constexpr double READ_TWICE_GAP = 64 * std::numeric_limits<double>::epsilon();

// Of two points at one x, the one that matters more to the rules: a divergence first.
int Weight(ShownKind kind) {
    switch (kind) {
    case ShownKind::NON_INTEGRABLE:
        return 0;
    case ShownKind::SINGULAR:
        return 1;
    case ShownKind::REMOVABLE:
        return 2;
    case ShownKind::JUMP:
        return 3;
    case ShownKind::KINK:
        return 4;
    case ShownKind::PEAK:
        return 5;
    }
    return 6;
}

bool ReadTwice(double a, double b) {
    return std::fabs(a - b) <= READ_TWICE_GAP * std::max(std::fabs(a), std::fabs(b));
}

} // namespace

ShownPoints ReadShownPoints(MathObj integrand, MathObj variable, double lo, double hi) {
    ShownPoints shown;
    {
        const UnbindAfterTrial unbind(variable);
        ReadPoles(integrand, variable, lo, hi, shown);
        ReadSteps(integrand, variable, lo, hi, shown);
        ReadKinks(integrand, variable, lo, hi, shown);
        ReadPeaks(integrand, variable, lo, hi, shown);
    }
    std::vector<ShownPoint>& p = shown.points;
    std::stable_sort(p.begin(), p.end(),
                     [](const ShownPoint& a, const ShownPoint& b) { return a.x < b.x; });
    // Two readers solve one point apart (a pole and the kink of its abs): rounding leaves them a
    // few doubles apart, and a piece between them is too thin for any rule. The one that
    // matters more stands for both.
    std::vector<ShownPoint> merged;
    for (const ShownPoint& point : p) {
        if (!merged.empty() && ReadTwice(merged.back().x, point.x)) {
            if (Weight(point.kind) < Weight(merged.back().kind)) {
                merged.back() = point;
            }
            continue;
        }
        merged.push_back(point);
    }
    p = std::move(merged);
    return shown;
}

} // namespace qv

#include "numeric/shown_points.h"

#include <algorithm>

#include "numeric/shown_kinks.h"
#include "numeric/shown_peaks.h"
#include "numeric/shown_poles.h"
#include "numeric/shown_steps.h"
#include "numeric/trial_binding.h"

namespace qv {

namespace {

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
    std::stable_sort(p.begin(), p.end(), [](const ShownPoint& a, const ShownPoint& b) {
        return a.x < b.x || (a.x == b.x && Weight(a.kind) < Weight(b.kind));
    });
    p.erase(std::unique(p.begin(), p.end(),
                        [](const ShownPoint& a, const ShownPoint& b) { return a.x == b.x; }),
            p.end());
    return shown;
}

} // namespace qv

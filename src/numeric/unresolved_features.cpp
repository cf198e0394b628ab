#include "numeric/unresolved_features.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "numeric/narrow_centres.h"
#include "numeric/shown_crossings.h"
#include "numeric/trial_binding.h"

namespace qv {

namespace {

// A feature this many spacings of doubles wide or less is beyond what the methods over samples
// resolve: their points near it are too few to follow its shape, where they meet it at all.
constexpr double RESOLVED_SPACINGS = 1e4;
// A feature reaches this many of its widths past its centre.
constexpr double REACH_WIDTHS = 40;
// A centre read from values far from it is off by rounding of those values: about this many
// units of the last place of (1 + |x|)^2.
constexpr double CENTRE_READ_ULPS = 1e3;
// Of the doubles this many steps either side of a point the readers took for a pole, one whose
// value is this many times those at the farthest on both sides stands for a spike narrower than
// their spacing (a Lorentzian of width 1e-68 at x = 1047), however the readers judged the point.
constexpr int SPIKE_NEIGHBOURS = 16;
constexpr double SPIKE_RATIO = 1e6;

double SpacingAt(double x) {
    const double a = std::fabs(x);
    return std::nextafter(a, std::numeric_limits<double>::infinity()) - a;
}

bool BelowSpacing(double x, double width, double lo, double hi) {
    const double reach = REACH_WIDTHS * width + CENTRE_READ_ULPS *
                                                    std::numeric_limits<double>::epsilon() *
                                                    (1 + std::fabs(x)) * (1 + std::fabs(x));
    return std::isfinite(x) && width >= 0 && x >= lo - reach && x <= hi + reach &&
           width <= RESOLVED_SPACINGS * SpacingAt(x);
}

bool TakenForPole(ShownKind kind) {
    return kind == ShownKind::NON_INTEGRABLE || kind == ShownKind::SINGULAR ||
           kind == ShownKind::REMOVABLE;
}

// Whether the integrand's values in doubles near x show a spike between them: values that are
// not finite (the point itself where it has no value) say nothing of it.
bool SpikeBetweenDoubles(MathObj integrand, MathObj variable, double x) {
    double largest = 0;
    double down = x;
    double up = x;
    const auto at = [&](double t) {
        const std::optional<double> v = IntegrandValueAt(integrand, variable, t);
        return v && std::isfinite(*v) ? std::fabs(*v) : 0.0;
    };
    for (int i = 0; i < SPIKE_NEIGHBOURS; ++i) {
        largest = std::max({largest, at(down), i > 0 ? at(up) : 0.0});
        down = std::nextafter(down, -std::numeric_limits<double>::infinity());
        up = std::nextafter(up, std::numeric_limits<double>::infinity());
    }
    return largest > SPIKE_RATIO * std::max(at(down), at(up));
}

} // namespace

bool UnresolvedFeature(MathObj integrand, MathObj variable, const ShownPoints& shown, double lo,
                       double hi) {
    const UnbindAfterTrial unbind(variable);
    for (const ShownPoint& p : shown.points) {
        if ((TakenForPole(p.kind) && SpikeBetweenDoubles(integrand, variable, p.x)) ||
            (p.kind == ShownKind::PEAK && BelowSpacing(p.x, p.width, lo, hi))) {
            return true;
        }
    }
    const std::vector<NarrowCentre> centres = ReadNarrowCentres(integrand, variable);
    return std::any_of(centres.begin(), centres.end(), [lo, hi](const NarrowCentre& c) {
        return BelowSpacing(c.x, c.width, lo, hi);
    });
}

} // namespace qv

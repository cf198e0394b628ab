#include "numeric/odd_integrand.h"

#include <array>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// Where the integrand is tried, as parts of a finite range's half-width, and as distances from
// 0 on the line: irrational-looking, so that no symmetry of the integrand's own (a period) meets
// them all.
constexpr std::array<double, 5> FINITE_SHARES{0.1234567, 0.3183099, 0.5772157, 0.7071068, 0.9318};
constexpr std::array<double, 5> LINE_DISTANCES{0.3678794, 1.4142136, 2.7182818, 6.2831853,
                                               17.320508};
// f(m + u) + f(m - u) within this part of their sizes: the two points m +- u are rounded apart
// where m is not 0.
constexpr double ODD_TOLERANCE = 1e-6;

double Size(ComplexValue z) {
    return std::fabs(z.re) + std::fabs(z.im);
}

} // namespace

std::optional<double> OddCentre(const IntegContext& panels, double lo, double hi) {
    const bool finite = std::isfinite(lo) && std::isfinite(hi);
    const bool line = lo == -std::numeric_limits<double>::infinity() &&
                      hi == std::numeric_limits<double>::infinity();
    if (!finite && !line) {
        return std::nullopt;
    }
    const double centre = finite ? lo / 2 + hi / 2 : 0;
    const double halfWidth = finite ? hi / 2 - lo / 2 : 1;
    const std::array<double, 5>& at = finite ? FINITE_SHARES : LINE_DISTANCES;
    IntegContext ctx = panels;
    ctx.transform = false;
    ctx.evaluations = 0;
    ctx.budget = std::numeric_limits<int64_t>::max();
    ctx.differential = DifferentialValue(ctx);
    for (const double share : at) {
        const double u = share * halfWidth;
        const ComplexValue a = IntegrandAt(ctx, centre + u);
        const ComplexValue b = IntegrandAt(ctx, centre - u);
        const ComplexValue sum{a.re + b.re, a.im + b.im};
        // A point with no value tells nothing either way.
        if (!std::isnan(Size(sum)) && Size(sum) > ODD_TOLERANCE * (Size(a) + Size(b))) {
            return std::nullopt;
        }
    }
    return centre;
}

} // namespace qv

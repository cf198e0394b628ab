#include "numeric/bessel.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "numeric/non_finite.h"

namespace qv {
namespace {

constexpr double PI = std::numbers::pi;
// Ai(0) and Bi(0) to full double precision.
constexpr double AIRY_AI_0 = 0.35502805388781724;
constexpr double AIRY_BI_0 = 0.61492662744600074;
constexpr double ONE_THIRD = 1.0 / 3.0;
constexpr double TWO_THIRDS = 2.0 / 3.0;

// The order is a whole number that fits an int32.
bool IsIntegerOrder(double nu) {
    return nu == std::trunc(nu) && std::fabs(nu) <= std::numeric_limits<int32_t>::max();
}

bool IsOddInteger(double n) {
    return std::fmod(std::fabs(n), 2) == 1;
}

// The library computes these by Steed's continued fractions and Temme's series for
// nu >= 0 and x > 0; it signals a failure by an exception, which is NaN here.
template <class F>
double Library(F f) {
    try {
        return f();
    } catch (const std::exception&) {
        return NOT_A_NUMBER;
    }
}

double J(double nu, double x) {
    return Library([=] { return std::cyl_bessel_j(nu, x); });
}
double Y(double nu, double x) {
    return Library([=] { return std::cyl_neumann(nu, x); });
}
double I(double nu, double x) {
    return Library([=] { return std::cyl_bessel_i(nu, x); });
}
double K(double nu, double x) {
    return Library([=] { return std::cyl_bessel_k(nu, x); });
}

// cos(mu pi) and sin(mu pi), exact at whole and half-whole mu so that the reflection of a
// half-integer order leaves no rounding residue of the other kind.
struct CosSin {
    double c = 0;
    double s = 0;
};
CosSin CosSinPi(double mu) {
    if (mu == std::trunc(mu)) {
        return {IsOddInteger(mu) ? -1.0 : 1.0, 0.0};
    }
    if (2 * mu == std::trunc(2 * mu)) {
        return {0.0, IsOddInteger(std::floor(mu)) ? -1.0 : 1.0};
    }
    return {std::cos(mu * PI), std::sin(mu * PI)};
}

// Fractional orders at x = 0: J and I vanish for nu > 0, Y falls to -inf, K rises to +inf;
// negative fractional orders have no finite value there.
double FractionalAtZero(char kind, double nu) {
    if (nu < 0) {
        return NOT_A_NUMBER;
    }
    switch (kind) {
    case 'J':
    case 'I':
        return 0;
    case 'Y':
        return -INF;
    default:
        return INF;
    }
}

} // namespace

double BesselJ(double nu, double x) {
    if (std::isnan(nu) || std::isnan(x)) {
        return NOT_A_NUMBER;
    }
    if (IsIntegerOrder(nu)) {
        const double n = std::fabs(nu);
        if (x == 0) {
            return n == 0 ? 1 : 0;
        }
        double y = J(n, std::fabs(x));
        // J_n is even or odd with n, and J_-n = (-1)^n J_n.
        if (x < 0 && IsOddInteger(n)) {
            y = -y;
        }
        return nu < 0 && IsOddInteger(n) ? -y : y;
    }
    if (x <= 0) {
        return x == 0 ? FractionalAtZero('J', nu) : NOT_A_NUMBER;
    }
    if (nu >= 0) {
        return J(nu, x);
    }
    const double mu = -nu;
    const CosSin cs = CosSinPi(mu);
    return cs.c * J(mu, x) - cs.s * Y(mu, x);
}

double BesselY(double nu, double x) {
    if (std::isnan(nu) || std::isnan(x)) {
        return NOT_A_NUMBER;
    }
    if (x < 0) {
        return NOT_A_NUMBER;
    }
    if (IsIntegerOrder(nu)) {
        const double n = std::fabs(nu);
        if (x == 0) {
            return -INF;
        }
        const double y = Y(n, x);
        return nu < 0 && IsOddInteger(n) ? -y : y;
    }
    if (x == 0) {
        return FractionalAtZero('Y', nu);
    }
    if (nu >= 0) {
        return Y(nu, x);
    }
    const double mu = -nu;
    const CosSin cs = CosSinPi(mu);
    return cs.s * J(mu, x) + cs.c * Y(mu, x);
}

double BesselI(double nu, double x) {
    if (std::isnan(nu) || std::isnan(x)) {
        return NOT_A_NUMBER;
    }
    if (IsIntegerOrder(nu)) {
        const double n = std::fabs(nu);
        if (x == 0) {
            return n == 0 ? 1 : 0;
        }
        const double y = I(n, std::fabs(x));
        return x < 0 && IsOddInteger(n) ? -y : y;
    }
    if (x <= 0) {
        return x == 0 ? FractionalAtZero('I', nu) : NOT_A_NUMBER;
    }
    if (nu >= 0) {
        return I(nu, x);
    }
    const double mu = -nu;
    const CosSin cs = CosSinPi(mu);
    if (cs.s == 0) {
        return I(mu, x);
    }
    return I(mu, x) + (2 / PI) * cs.s * K(mu, x);
}

double BesselK(double nu, double x) {
    if (std::isnan(nu) || std::isnan(x) || x < 0) {
        return NOT_A_NUMBER;
    }
    if (x == 0) {
        return IsIntegerOrder(nu) ? INF : FractionalAtZero('K', std::fabs(nu));
    }
    return K(std::fabs(nu), x);
}

double AiryAi(double x) {
    if (std::isnan(x)) {
        return NOT_A_NUMBER;
    }
    if (x == 0) {
        return AIRY_AI_0;
    }
    const double r = std::sqrt(std::fabs(x));
    const double z = TWO_THIRDS * std::fabs(x) * r;
    if (x > 0) {
        return r * K(ONE_THIRD, z) / (PI * std::sqrt(3.0));
    }
    return 0.5 * r * (J(ONE_THIRD, z) - Y(ONE_THIRD, z) / std::sqrt(3.0));
}

double AiryBi(double x) {
    if (std::isnan(x)) {
        return NOT_A_NUMBER;
    }
    if (x == 0) {
        return AIRY_BI_0;
    }
    const double r = std::sqrt(std::fabs(x));
    const double z = TWO_THIRDS * std::fabs(x) * r;
    if (x > 0) {
        return r * (K(ONE_THIRD, z) / PI + 2 / std::sqrt(3.0) * I(ONE_THIRD, z));
    }
    return -0.5 * r * (Y(ONE_THIRD, z) + J(ONE_THIRD, z) / std::sqrt(3.0));
}

} // namespace qv

// Definite integrals drawn at random over families whose singular points the generator places
// itself, judged against an outside adaptive quadrature: a divergent integral must be left,
// a convergent one must have the right value or be left, and no result may hold the
// undefined placeholder. Convergent ones left are allowed only rarely.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <iostream>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "inttable/int_table.h"
#include "math/algebra_fixture.h"
#include "math/antiderivative_check.h"
#include "math/integration.h"
#include "math/integration_fixture.h"
#include "math/knowledge.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "support/expr_text.h"

namespace qv {
namespace {

// Serves as a limit and also as an entry in a case's list of singular points, where it marks an
// integral that diverges at infinity itself.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double PI = std::numbers::pi;

// One drawn integral: the integrand as text and as a function of its own, its singular
// points (where the integrand has no finite value), whether those are integrable, and the
// limits as text and value. An upper limit "y" stands for a name the test gives values.
struct Case {
    std::string family;
    std::string text;
    // Written separately from the text, so the engine's reading of the text and the quadrature of
    // this function are independent. Every generator branch must keep the two in step, or right
    // answers are reported as wrong.
    std::function<double(double)> g;
    // May hold points outside the limits, since the users of the list filter by range, and may
    // hold INF.
    std::vector<double> singular;
    // True makes Diverges answer false whatever the list holds. False does not mean divergent by
    // itself: with numeric limits it depends on whether a listed point falls in the range.
    bool integrable = false;
    std::string lower, upper;
    // The limits may come in either order, and b is NaN when the upper limit is the name y.
    double a = 0, b = 0;
};

// An outside reference: GSL's adaptive quadrature with end-point singularities handled, on
// a finite or infinite piece.
std::optional<double> Reference(const std::function<double(double)>& g, double l, double r) {
    // Equal limits give exactly zero without evaluating g, which may have no finite value there.
    if (l == r) {
        return 0.0;
    }
    gsl_function f;
    // GSL takes a plain C function pointer, so the lambda captures nothing and finds the real
    // integrand through the params pointer.
    f.function = [](double t, void* p) {
        return (*static_cast<std::function<double(double)>*>(p))(t);
    };
    // The cast only satisfies the type of params, a void pointer. The lambda above merely calls
    // the function and changes nothing through it.
    f.params = const_cast<std::function<double(double)>*>(&g);
    gsl_integration_workspace* w = gsl_integration_workspace_alloc(2000);
    double value = 0;
    double error = 0;
    int status = 0;
    // The doubly infinite case must be tested first, as the next branch would otherwise pass minus
    // infinity to qagiu as a finite lower limit. Pieces arrive in ascending order, so an infinite
    // l is minus infinity and an infinite r is plus infinity.
    if (std::isinf(l) && std::isinf(r)) {
        // The absolute tolerance is 0, so only the relative one of 1e-11 counts. The limit of 2000
        // subintervals must not exceed the size the workspace was allocated with.
        status = gsl_integration_qagi(&f, 0, 1e-11, 2000, w, &value, &error);
    } else if (std::isinf(r)) {
        status = gsl_integration_qagiu(&f, l, 0, 1e-11, 2000, w, &value, &error);
    } else if (std::isinf(l)) {
        status = gsl_integration_qagil(&f, r, 0, 1e-11, 2000, w, &value, &error);
    } else {
        status = gsl_integration_qags(&f, l, r, 0, 1e-11, 2000, w, &value, &error);
    }
    gsl_integration_workspace_free(w);
    // The strict tolerance is often out of reach, for instance when the true value is 0, so a
    // complaint from GSL alone does not discard the result. It is dropped only when the error
    // estimate is also too large: for a value of 50 an estimate up to 5e-7 is still accepted.
    if (status != GSL_SUCCESS && error > 1e-8 * std::max(1.0, std::fabs(value))) {
        return std::nullopt;
    }
    return value;
}

// The convergent integral's value: the sum over the pieces between the singular points.
std::optional<double> ReferenceValue(const Case& c, double a, double b) {
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    std::vector<double> cuts{lo};
    for (const double p : c.singular) {
        // Strict comparisons keep a singular point that equals a limit from being added twice. It
        // is then already the end of a piece, where qags copes with it.
        if (p > lo && p < hi) {
            cuts.push_back(p);
        }
    }
    // The singular points may be listed in any order. The first cut is lo, already the smallest,
    // so sorting starts behind it.
    std::sort(cuts.begin() + 1, cuts.end());
    cuts.push_back(hi);
    double sum = 0;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        // One piece without a trustworthy value makes the whole sum unknown, so a failed piece is
        // never counted as zero.
        const std::optional<double> piece = Reference(c.g, cuts[i], cuts[i + 1]);
        if (!piece) {
            return std::nullopt;
        }
        sum += *piece;
    }
    return a <= b ? sum : -sum;
}

// The comparisons include the limits, unlike those in ReferenceValue: 1/(x-2) from 2 to 3 diverges
// just as it does from 1 to 3. This also lets a listed INF match an infinite limit.
bool Diverges(const Case& c, double a, double b) {
    if (c.integrable) {
        return false;
    }
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    return std::any_of(c.singular.begin(), c.singular.end(),
                       [&](double p) { return p >= lo && p <= hi; });
}

// Writes a finite limit as an exact fraction rather than a decimal: 1.25 becomes (125/100) and
// -0.37 becomes (-37/100). The parentheses keep a minus sign from joining a neighbouring operator.
std::string Num(double v) {
    if (std::isinf(v)) {
        return v > 0 ? "\xB0" : "(-\xB0)";
    }
    return "(" + std::to_string(std::lround(v * 100)) + "/100)";
}
// Rounds the same way as Num, so the value handed to the quadrature is the double nearest to the
// fraction in the text. Infinity passes through unchanged because lround has no defined result for
// it.
double Hundredths(double v) {
    return std::isinf(v) ? v : static_cast<double>(std::lround(v * 100)) / 100;
}

// Negative numbers get parentheses so they can follow an operator: a pole at -2 gives x-(-2).
std::string Int(int64_t v) {
    return v < 0 ? "(" + std::to_string(v) + ")" : std::to_string(v);
}

// The poles of tan x in [lo, hi].
std::vector<double> TanPoles(double lo, double hi) {
    std::vector<double> poles;
    for (double p = PI / 2 + PI * std::floor((lo - PI / 2) / PI); p <= hi + PI; p += PI) {
        poles.push_back(p);
    }
    return poles;
}

// Draws the integrals, a few of every family in turn.
class Generator {
public:
    // All draws come from this one engine, so a seed fixes the whole sequence. Adding or removing
    // a single draw in one family changes every case drawn after it.
    explicit Generator(uint64_t seed)
        : random_(seed) {}

    // The family follows from k alone and only its parameters are random, so consecutive values of
    // k spread the cases evenly.
    Case Next(int k) {
        switch (k % 9) {
        case 0:
            return PoleAlone();
        case 1:
            return PoleBesideSmooth();
        case 2:
            return TanPlusSmooth();
        case 3:
            return PoleBesideExp();
        case 4:
            return CosineDenominator();
        case 5:
            return EndSingularPower();
        case 6:
            return Oscillating();
        case 7:
            return InfiniteLimit();
        default:
            return SymbolicLimit();
        }
    }

private:
    // Both ends are included, so Pick(0, 1) is a coin toss and Pick(0, 3) == 0 holds one time in
    // four.
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    double Draw(double lo, double hi) {
        return Hundredths(std::uniform_real_distribution<double>(lo, hi)(random_));
    }
    // The two limits are drawn independently, so about half the integrals run from the larger to
    // the smaller. Value and text are set together and must stay a matching pair.
    void Limits(Case& c, double lo, double hi) {
        c.a = Draw(lo, hi);
        c.b = Draw(lo, hi);
        c.lower = Num(c.a);
        c.upper = Num(c.b);
    }

    Case PoleAlone() {
        Case c;
        c.family = "pole";
        const int p = Pick(-3, 3);
        const int k = Pick(1, 3);
        const int s = Pick(1, 4) * (Pick(0, 1) ? 1 : -1);
        c.text = Int(s) + "/(x-" + Int(p) + ")^" + std::to_string(k);
        c.g = [=](double x) {
            return s / std::pow(x - p, k);
        };
        c.singular = {static_cast<double>(p)};
        // The range is centred on the pole, so about half the draws have it between the limits and
        // diverge, while the rest mostly lie on one side of it.
        Limits(c, p - 4, p + 4);
        // One time in four the case is replaced. Text, function, singular points and limits must
        // all be overwritten together, or the reference would judge another integral than the one
        // the engine gets.
        if (Pick(0, 3) == 0) {
            // Two poles: 1/(x^2 - q^2).
            const int q = Pick(1, 3);
            c.text = "1/(x^2-" + std::to_string(q * q) + ")";
            c.g = [=](double x) {
                return 1 / (x * x - q * q);
            };
            c.singular = {static_cast<double>(-q), static_cast<double>(q)};
            Limits(c, -q - 3, q + 3);
        }
        return c;
    }

    Case PoleBesideSmooth() {
        Case c;
        c.family = "pole+smooth";
        const int n = Pick(2, 4);
        const int s = Pick(1, 3);
        // The pole is either irrational or a whole number from 1 to 6. The exact comparison with
        // PI on the next line works because p was assigned from that same constant and no whole
        // number equals it.
        const double p = Pick(0, 1) ? PI : static_cast<double>(Pick(1, 6));
        const std::string pole = p == PI ? "\xB9" : Int(std::lround(p));
        c.text = "x^" + std::to_string(n) + "+" + Int(s) + "/(x-" + pole + ")";
        c.g = [=](double x) {
            return std::pow(x, n) + s / (x - p);
        };
        c.singular = {p};
        // The range covers every pole that can be drawn, so the pole may fall inside or outside
        // the limits.
        Limits(c, -2, 10);
        return c;
    }

    Case TanPlusSmooth() {
        Case c;
        c.family = "tan+smooth";
        const int form = Pick(0, 2);
        const int s = Pick(1, 3);
        if (form == 0) {
            c.text = "x^2+tan(x)";
            c.g = [](double x) {
                return x * x + std::tan(x);
            };
        } else if (form == 1) {
            c.text = "e^x+tan(x)";
            c.g = [](double x) {
                return std::exp(x) + std::tan(x);
            };
        } else {
            c.text = Int(s) + "*x+tan(x)";
            c.g = [=](double x) {
                return s * x + std::tan(x);
            };
        }
        Limits(c, -1, 5);
        // The added terms are smooth, so only the poles of the tangent matter. The range given
        // here is wider than the one the limits come from, so no pole between them can be missed.
        c.singular = TanPoles(-2, 6);
        return c;
    }

    Case PoleBesideExp() {
        Case c;
        c.family = "pole+exp";
        const int p = Pick(1, 5);
        const int s = Pick(1, 3);
        // A double pole is the harder trap: -s/(x-p) is finite on both sides of it, so simply
        // subtracting end values from p-1 to p+1 gives -2s for a positive integrand. A simple pole
        // leads to a logarithm, which is finite on both sides as well.
        if (Pick(0, 1) == 0) {
            c.text = "e^x+" + Int(s) + "/(x-" + Int(p) + ")^2";
            c.g = [=](double x) {
                return std::exp(x) + s / ((x - p) * (x - p));
            };
        } else {
            c.text = "e^x+" + Int(s) + "/(x-" + Int(p) + ")";
            c.g = [=](double x) {
                return std::exp(x) + s / (x - p);
            };
        }
        c.singular = {static_cast<double>(p)};
        Limits(c, -1, 7);
        return c;
    }

    Case CosineDenominator() {
        Case c;
        c.family = "1/(p+q cos)";
        const int p = Pick(2, 5);
        // The size of q stays below p, so the denominator is at least p - |q|, hence at least 1,
        // and the integrand has no singular point at all.
        const int q = Pick(1, p - 1) * (Pick(0, 1) ? 1 : -1);
        const int s = Pick(0, 30);
        const bool sine = Pick(0, 2) == 0;
        const std::string f = sine ? "sin(x)" : "cos(x)";
        c.text = Int(s) + "+1/(" + std::to_string(p) + "+" + Int(q) + "*" + f + ")";
        c.g = [=](double x) {
            return s + 1 / (p + q * (sine ? std::sin(x) : std::cos(x)));
        };
        c.integrable = true;
        // The limits can lie up to 24 apart, nearly four periods. The usual antiderivative through
        // tan(x/2) jumps once in each period, so subtracting its end values without allowing for
        // the jumps gives a wrong number.
        Limits(c, -8, 16);
        return c;
    }

    Case EndSingularPower() {
        Case c;
        c.family = "end power";
        const int n = Pick(2, 12);
        // With m below n the exponent lies strictly between -1 and 0, for instance -3/4, so the
        // integral up to the singular end converges.
        const int m = Pick(1, n - 1);
        const int p = Pick(-2, 2);
        c.text = "(x-" + Int(p) + ")^(-" + std::to_string(m) + "/" + std::to_string(n) + ")";
        c.g = [=](double x) {
            return std::pow(x - p, -static_cast<double>(m) / n);
        };
        c.singular = {static_cast<double>(p)};
        c.integrable = true;
        c.a = p;
        // The other limit is at least 0.5 above p, so x - p is never negative in the range and the
        // fractional power stays real. The swap below changes only the direction.
        c.b = Draw(p + 0.5, p + 5);
        if (Pick(0, 1) == 0) {
            std::swap(c.a, c.b);
        }
        c.lower = Num(c.a);
        c.upper = Num(c.b);
        return c;
    }

    Case Oscillating() {
        Case c;
        c.family = "oscillating";
        const int k = Pick(1, 5);
        const int form = Pick(0, 3);
        // Holds for three of the four forms; the last one takes it back.
        c.integrable = true;
        if (form == 0) {
            c.text = "sin(" + std::to_string(k) + "*x)";
            c.g = [=](double x) {
                return std::sin(k * x);
            };
        } else if (form == 1) {
            c.text = "x*cos(" + std::to_string(k) + "*x)";
            c.g = [=](double x) {
                return x * std::cos(k * x);
            };
        } else if (form == 2) {
            c.text = "e^(-x)*sin(" + std::to_string(k) + "*x)";
            c.g = [=](double x) {
                return std::exp(-x) * std::sin(k * x);
            };
            c.a = Draw(0, 3);
            // The damping factor makes the integral up to infinity converge, so this form sets its
            // own limits and returns before the finite ones are drawn.
            c.b = INF;
            c.lower = Num(c.a);
            c.upper = "\xB0";
            return c;
        } else {
            // Diverges by oscillation: no limit of the antiderivative at infinity.
            c.text = "cos(" + std::to_string(k) + "*x)";
            c.g = [=](double x) {
                return std::cos(k * x);
            };
            c.integrable = false;
            // The integrand is finite everywhere, so INF is listed as its singular point. With the
            // infinite upper limit that is what makes Diverges answer true.
            c.singular = {INF};
            c.a = Draw(-3, 3);
            c.b = INF;
            c.lower = Num(c.a);
            c.upper = "\xB0";
            return c;
        }
        Limits(c, -10, 10);
        return c;
    }

    // Forms that set integrable converge for every lower limit drawn. The others list their
    // singular points and leave the decision to Diverges: (x-1)^(-2) from 3 gives 1/2, but from 0
    // it meets the pole at 1.
    Case InfiniteLimit() {
        Case c;
        c.family = "infinite";
        const int form = Pick(0, 5);
        const int p = Pick(-2, 2);
        c.b = INF;
        c.upper = "\xB0";
        if (form == 0) {
            c.text = "(x-" + Int(p) + ")^(-2)";
            c.g = [=](double x) {
                return 1 / ((x - p) * (x - p));
            };
            c.singular = {static_cast<double>(p)};
            c.a = Draw(p - 3, p + 3);
        } else if (form == 1) {
            c.text = "1/(x^2+1)";
            c.g = [](double x) {
                return 1 / (x * x + 1);
            };
            c.integrable = true;
            c.a = Pick(0, 1) ? -INF : Draw(-3, 3);
        } else if (form == 2) {
            c.text = "x*e^(-x)";
            c.g = [](double x) {
                return x * std::exp(-x);
            };
            c.integrable = true;
            c.a = Draw(-2, 3);
        } else if (form == 3) {
            c.text = "x^(-3)";
            c.g = [](double x) {
                return 1 / (x * x * x);
            };
            c.singular = {0};
            // Over the whole line this odd integrand would cancel to 0 by symmetry, yet the pole
            // at 0 makes the integral divergent, so an answer of 0 counts as wrong.
            c.a = Pick(0, 1) ? -INF : Draw(-2, 3);
        } else if (form == 4) {
            // Diverges at infinity itself.
            c.text = "1/(x+" + std::to_string(std::abs(p) + 3) + ")";
            c.g = [=](double x) {
                return 1 / (x + std::abs(p) + 3);
            };
            // The finite pole is at -3 or below while the lower limit is at least -1, so INF alone
            // makes this form divergent, whatever is drawn.
            c.singular = {-(std::abs(p) + 3.0), INF};
            c.a = Draw(-1, 3);
        } else {
            c.text = "e^(-" + std::to_string(std::abs(p) + 1) + "*x)";
            c.g = [=](double x) {
                return std::exp(-(std::abs(p) + 1) * x);
            };
            c.integrable = true;
            c.a = Draw(-2, 3);
        }
        c.lower = Num(c.a);
        // One time in four the integral runs from infinity downwards. Values and texts must be
        // swapped together; Diverges and ReferenceValue order the limits themselves.
        if (Pick(0, 3) == 0) {
            std::swap(c.a, c.b);
            std::swap(c.lower, c.upper);
        }
        return c;
    }

    // The upper limit is the name y: answered only where no value of y meets a singular
    // point, judged at several values of y.
    Case SymbolicLimit() {
        Case c;
        c.family = "symbolic";
        const int form = Pick(0, 5);
        c.a = Draw(-2, 2);
        c.lower = Num(c.a);
        c.upper = "y";
        // No number stands for this limit. Run and Judge both check for the text "y" before they
        // would use b, so the NaN does not reach a comparison or the quadrature.
        c.b = NAN;
        c.integrable = true;
        switch (form) {
        case 0:
            c.text = "x^2";
            c.g = [](double x) {
                return x * x;
            };
            break;
        case 1:
            c.text = "e^x";
            c.g = [](double x) {
                return std::exp(x);
            };
            break;
        case 2:
            c.text = "1/(x^2+1)";
            c.g = [](double x) {
                return 1 / (x * x + 1);
            };
            break;
        case 3:
            c.text = "cos(x)";
            c.g = [](double x) {
                return std::cos(x);
            };
            break;
        case 4:
            c.text = "x^(-2)";
            c.g = [](double x) {
                return 1 / (x * x);
            };
            c.singular = {0};
            // For these last two forms Run expects the integral to be left whatever the lower
            // limit is, since some value of y always puts a pole in the range.
            c.integrable = false;
            break;
        default:
            c.text = "tan(x)";
            c.g = [](double x) {
                return std::tan(x);
            };
            c.singular = TanPoles(-50, 50);
            c.integrable = false;
            break;
        }
        return c;
    }

    std::mt19937_64 random_;
};

// One drawn integral whose integrand holds the name y: its integrand at (x, y), its
// non-integrable singular points at y, and whether it diverges at y beyond them (at an
// infinite limit).
struct NamedCase {
    std::string family;
    std::string text;
    // The second argument is the value of the name, which the text spells a.
    std::function<double(double, double)> g;
    // The default reports no singular points, so a family sets this only when it has some. The
    // points depend on the value of the name and are worked out anew for each one judged.
    std::function<std::vector<double>(double)> singular = [](double) {
        return std::vector<double>{};
    };
    std::function<bool(double)> tailDiverges = [](double) {
        return false;
    };
    std::string lower, upper;
    double a = 0, b = 0;
};

// The roots of x^2 + c x + d, real ones only.
std::vector<double> QuadraticRoots(double c, double d) {
    const double disc = c * c - 4 * d;
    if (disc < 0) {
        return {};
    }
    return {(-c - std::sqrt(disc)) / 2, (-c + std::sqrt(disc)) / 2};
}

// Draws integrals whose singular points, or whose convergence at infinity, move with y.
class NamedGenerator {
public:
    explicit NamedGenerator(uint64_t seed)
        : random_(seed) {}

    NamedCase Next(int k) {
        NamedCase c;
        c.a = Draw(-3, 3);
        c.b = Draw(-3, 3);
        // Never zero, so the coefficient of the name does not vanish and the integral really
        // depends on it.
        const int p = Pick(1, 3) * (Pick(0, 1) ? 1 : -1);
        const int q = Pick(-2, 2);
        switch (k % 8) {
        case 0:
            c.family = "moving pole";
            c.text = std::to_string(std::abs(q) + 1) + "/(x+" + Int(p) + "*a+" + Int(q) + ")";
            c.g = [=](double x, double y) {
                return (std::abs(q) + 1) / (x + p * y + q);
            };
            c.singular = [=](double y) {
                return std::vector<double>{-p * y - q};
            };
            break;
        case 1:
            c.family = "moving pair of poles";
            c.text = "1/((x+" + Int(q) + ")^2+" + Int(p) + "*a)";
            c.g = [=](double x, double y) {
                return 1 / ((x + q) * (x + q) + p * y);
            };
            c.singular = [=](double y) {
                // Expanding (x+q)^2 + p*y gives the coefficients 2q and q*q + p*y. The
                // discriminant is then -4*p*y, so there are real poles only where p*y is not
                // positive.
                return QuadraticRoots(2.0 * q, q * q + p * y);
            };
            break;
        case 2:
            c.family = "exponential rate";
            c.text = "x^2*e^(" + Int(p) + "*a*x)";
            c.g = [=](double x, double y) {
                return x * x * std::exp(p * y * x);
            };
            if (Pick(0, 1) == 0) {
                c.a = Draw(0, 2);
                c.b = INF;
                c.tailDiverges = [=](double y) {
                    // The factor x^2 grows, so the exponential has to decay for convergence. At
                    // p*y = 0 plain x^2 remains, which diverges too.
                    return p * y >= 0;
                };
            }
            break;
        case 3:
            c.family = "logarithmic derivative";
            c.text = "(2*x+" + Int(q) + ")/(x^2+" + Int(q) + "*x+" + Int(p) + "*a)";
            c.g = [=](double x, double y) {
                return (2 * x + q) / (x * x + q * x + p * y);
            };
            // The numerator is the derivative of the denominator, so the antiderivative is the
            // logarithm of the denominator's size. It is finite on both sides of a root, and
            // subtracting end values across one would give a number for a divergent integral.
            c.singular = [=](double y) {
                return QuadraticRoots(q, p * y);
            };
            break;
        case 4:
            c.family = "arctangent";
            c.text = "a/(x^2+" + std::to_string(p * p) + "*a^2)";
            c.g = [=](double x, double y) {
                return y / (x * x + p * p * y * y);
            };
            // At y = 0 it is 0 but at x = 0: judged elsewhere only.
            c.singular = [](double y) {
                return std::abs(y) < 0.05 ? std::vector<double>{0} : std::vector<double>{};
            };
            break;
        case 5:
            c.family = "power of x";
            c.text = "x^(a+" + std::to_string(std::abs(q)) + ")";
            c.g = [=](double x, double y) {
                return std::pow(x, y + std::abs(q));
            };
            // Starting at 0 keeps x from being negative, so the power is real for every exponent.
            c.a = 0;
            c.b = Draw(0.5, 3);
            // The integral diverges at 0 once the exponent is -1 or less. That point is also the
            // lower limit, so JudgeAt passes over such values of the name; exponents between -1
            // and 0 are judged as convergent.
            c.singular = [=](double y) {
                return y + std::abs(q) <= -1 ? std::vector<double>{0} : std::vector<double>{};
            };
            break;
        case 6:
            c.family = "damped sine";
            c.text = "e^(" + Int(-p) + "*a*x)*sin(x)";
            c.g = [=](double x, double y) {
                return std::exp(-p * y * x) * std::sin(x);
            };
            c.a = Draw(0, 2);
            c.b = INF;
            // The sine needs a decaying factor: at p*y = 0 the integral oscillates without a
            // limit, and below that the oscillation grows.
            c.tailDiverges = [=](double y) {
                return p * y <= 0;
            };
            break;
        default:
            c.family = "difference of squares";
            c.text = "1/(x^2-" + std::to_string(p * p) + "*a^2)";
            c.g = [=](double x, double y) {
                return 1 / (x * x - p * p * y * y);
            };
            c.singular = [=](double y) {
                return std::vector<double>{-std::abs(p * y), std::abs(p * y)};
            };
            break;
        }
        // The texts are written after the switch because several families replace the limits drawn
        // at the top.
        c.lower = Num(c.a);
        c.upper = Num(c.b);
        return c;
    }

private:
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    double Draw(double lo, double hi) {
        return Hundredths(std::uniform_real_distribution<double>(lo, hi)(random_));
    }

    std::mt19937_64 random_;
};

// Shared by both tests, though each fills only part of it: Run counts whole integrals as
// divergent, convergent or unintegrable, while JudgeAt counts single values of the name.
struct Tally {
    int divergent = 0, convergent = 0, unintegrable = 0;
    int wrong = 0, placeholders = 0, leftConvergent = 0, noReference = 0;
    // Values of y judged: where the answer gave the right value, where it rightly gave none
    // (the integral diverges there), and where it gave none though the integral converges.
    int rightValues = 0, rightlyNone = 0, unanswered = 0, left = 0;
    // The case that took the most CPU time (shown, never asserted: the tests may share a
    // loaded machine).
    double slowestSeconds = 0;
    std::string slowest;
};

// With QV_PRINT_ANSWERS set, each integral and its answer on a line: two runs of the sweep
// compared line by line show every answer a change of the engine changed.
void PrintAnswer(const std::string& text, const std::string& written) {
    if (std::getenv("QV_PRINT_ANSWERS") != nullptr) {
        std::cout << "answer: " << text << "\t" << written << "\n";
    }
}

// Simplifies text as the command does, noting the CPU time it took in the tally.
OwnedObj TimedSimplify(const std::string& text, Tally& tally,
                       OwnedObj (*simplify)(std::string_view)) {
    const std::clock_t start = std::clock();
    OwnedObj result;
    try {
        result = simplify(text);
    } catch (const QvError& e) {
        // A refusal leaves the integral as it was.
        std::cout << text << ": error " << e.code << "\n";
        // The unevaluated input becomes the result, so callers still have an expression to write
        // out and examine.
        result.reset(test::ReadBound(text));
    }
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if (seconds > tally.slowestSeconds) {
        tally.slowestSeconds = seconds;
        tally.slowest = text;
    }
    return result;
}

class DefiniteIntegralSweep : public test::IntegrationFixture {
protected:
    // GoogleTest builds a new fixture object for every test, so each test does this setup again.
    DefiniteIntegralSweep() { BuildKnowledgeAndTable(); }

    static OwnedObj Simplified(std::string_view text) {
        // Must be a named local so that it lives until the function returns. An unnamed temporary
        // would be gone before the text is read and simplified.
        const AutoSimplifyForced on;
        MathObj obj = test::ReadBound(text);
        return OwnedObj(SimplifyForCommand(obj));
    }
    // Asks the engine for the same integrand without limits. Run uses this to tell an integral the
    // engine cannot do at all from one where only the limits stopped it.
    static bool HasAntiderivative(const Case& c) {
        const OwnedObj indefinite = Simplified("Integral((" + c.text + ")*d*x)");
        return !test::HoldsIntegral(indefinite.get());
    }
    // Compares the answer with the reference at each value of y (or once).
    void Judge(const Case& c, MathObj result, const std::string& written, Tally& tally) {
        std::vector<double> ys{c.b};
        if (c.upper == "y") {
            // One value lies below the lower limit and two above it, so the answer must also be
            // right when the integral runs backwards.
            ys = {c.a - 1.3, c.a + 0.7, c.a + 2.9};
        }
        for (const double yv : ys) {
            const std::optional<double> expected = ReferenceValue(c, c.a, yv);
            if (!expected) {
                ++tally.noReference;
                return;
            }
            const std::optional<NumericScalar> got = test::ValueWith(result, {{y.get(), yv}});
            // The tolerance is absolute for small values and relative for large ones: an expected
            // 400 allows an error of 4e-4. The imaginary part must vanish to the same degree, and
            // an answer without a value, or with NaN, counts as wrong.
            const bool right =
                got &&
                std::fabs(got->re - *expected) <= 1e-6 * std::max(1.0, std::fabs(*expected)) &&
                std::fabs(got->im) <= 1e-6 * std::max(1.0, std::fabs(*expected));
            if (!right) {
                ++tally.wrong;
                ADD_FAILURE() << c.family << ": " << c.text << " from " << c.lower << " to "
                              << c.upper << " gave " << written << ", expected " << *expected
                              << " at y = " << yv;
                return;
            }
        }
    }
    void Run(const Case& c, Tally& tally) {
        const std::string text =
            "Integral((" + c.text + ")*d*x):(" + c.lower + "):(" + c.upper + ")";
        const OwnedObj result = TimedSimplify(text, tally, &Simplified);
        const std::string written = test::WriteExpr(result.get());
        PrintAnswer(text, written);
        // The written answer is searched because a placeholder shows there as a question mark.
        // Judging goes on afterwards, so one integral can be reported for both a placeholder and a
        // wrong value.
        if (written.find('?') != std::string::npos) {
            ++tally.placeholders;
            ADD_FAILURE() << text << " gave a placeholder: " << written;
        }
        // With the name as upper limit there is no range to test, so the integrable flag decides
        // alone.
        const bool divergent = c.upper == "y" ? !c.integrable : Diverges(c, c.a, c.b);
        const bool left = test::HoldsIntegral(result.get());
        if (divergent) {
            ++tally.divergent;
            if (!left) {
                ++tally.wrong;
                ADD_FAILURE() << text << " diverges (or may) but gave " << written;
            }
            return;
        }
        if (left) {
            // Leaving a convergent integral counts against the engine only if it can find the
            // antiderivative. Otherwise the case goes into unintegrable and stays out of the ratio
            // the test checks at the end.
            if (HasAntiderivative(c)) {
                ++tally.convergent;
                ++tally.leftConvergent;
                std::cout << "left: " << text << "\n";
            } else {
                ++tally.unintegrable;
            }
            return;
        }
        ++tally.convergent;
        Judge(c, result.get(), written, tally);
    }

    // Judges the answer at one value of y: the reference's value where the integral
    // converges, no value where it diverges. Values of y that put a singular point within a
    // hair of a limit are not judged (the reference cannot tell there).
    void JudgeAt(const NamedCase& c, MathObj result, const std::string& written, double yv,
                 Tally& tally) {
        const double lo = std::min(c.a, c.b);
        const double hi = std::max(c.a, c.b);
        bool diverges = c.tailDiverges(yv);
        for (const double p : c.singular(yv)) {
            // With limits -1 and 2, a pole at 2.01 ends the judging of this value without counting
            // it anywhere. An infinite limit is never this close to a finite point.
            if (std::fabs(p - lo) < 0.03 || std::fabs(p - hi) < 0.03) {
                return;
            }
            // A point on a limit has already led to a return, so strict comparisons are enough
            // here.
            diverges = diverges || (p > lo && p < hi);
        }
        const std::optional<NumericScalar> got = test::ValueWith(result, {{a.get(), yv}});
        // The finiteness check has to come before the error test further down: a NaN compares
        // false with everything, so that test would let it pass as a right value.
        const bool has = got && std::isfinite(got->re) && std::isfinite(got->im);
        if (diverges) {
            // An answer that holds for some values of the name may stand, provided it yields no
            // finite number where the integral diverges.
            if (has) {
                ++tally.wrong;
                ADD_FAILURE() << c.text << " from " << c.lower << " to " << c.upper
                              << " diverges at y = " << yv << " but gave " << got->re << ": "
                              << written;
            } else {
                ++tally.rightlyNone;
            }
            return;
        }
        // Fixes the name at this value so ReferenceValue can be reused. The list of singular
        // points stays empty, since a convergent integral has none between its limits, and the
        // whole range is one piece. The lambda holds references to locals, so it must not outlive
        // this call.
        Case plain;
        plain.g = [&](double x) {
            return c.g(x, yv);
        };
        const std::optional<double> expected = ReferenceValue(plain, c.a, c.b);
        if (!expected) {
            ++tally.noReference;
            return;
        }
        // A missing value where the integral converges is counted but is not a failure, in
        // contrast to Judge.
        if (!has) {
            ++tally.unanswered;
            return;
        }
        const double allowed = 1e-6 * std::max(1.0, std::fabs(*expected));
        if (std::fabs(got->re - *expected) > allowed || std::fabs(got->im) > allowed) {
            ++tally.wrong;
            ADD_FAILURE() << c.text << " from " << c.lower << " to " << c.upper << " gave "
                          << written << " = " << got->re << " at y = " << yv << ", expected "
                          << *expected;
            return;
        }
        ++tally.rightValues;
    }
    void RunNamed(const NamedCase& c, Tally& tally) {
        const std::string text =
            "Integral((" + c.text + ")*d*x):(" + c.lower + "):(" + c.upper + ")";
        const OwnedObj result = TimedSimplify(text, tally, &Simplified);
        const std::string written = test::WriteExpr(result.get());
        PrintAnswer(text, written);
        if (written.find('?') != std::string::npos) {
            ++tally.placeholders;
            ADD_FAILURE() << text << " gave a placeholder: " << written;
        }
        // An integral that is left is never a failure in this test; it is counted, printed and
        // judged no further.
        if (test::HoldsIntegral(result.get())) {
            ++tally.left;
            std::cout << "left: " << text << "\n";
            return;
        }
        for (const double yv : {-2.3, -1.1, -0.45, 0.35, 0.8, 1.9}) {
            JudgeAt(c, result.get(), written, yv, tally);
        }
    }

    // These objects live as long as the fixture, because Judge and JudgeAt pass their raw pointers
    // to ValueWith to say which name gets the value.
    OwnedObj y{test::ReadBound("y")};
    OwnedObj a{test::ReadBound("a")};
};

// Integrals whose singular points or whose convergence move with a constant a, nothing known of
// it: each answer is judged at values of a of both signs, beyond 1 and below it, where it
// converges and where it diverges.
TEST_F(DefiniteIntegralSweep, IntegralsWithANameAreRightForEveryValueOfIt) {
    // GSL's default handler aborts the program on any error. With it off the status code comes
    // back to Reference, which decides for itself. The setting applies to the whole process, so
    // the previous handler is restored after the loop.
    gsl_error_handler_t* previous = gsl_set_error_handler_off();
    NamedGenerator generator(92);
    Tally tally;
    // Eight families share these evenly, 27 integrals each. With six values of the name per
    // integral there are at most 1296 judgments.
    const int drawn = 216;
    for (int k = 0; k < drawn; ++k) {
        const NamedCase c = generator.Next(k);
        SCOPED_TRACE(c.family + ": " + c.text + " from " + c.lower + " to " + c.upper);
        RunNamed(c, tally);
    }
    gsl_set_error_handler(previous);
    std::cout << "integrals with a name: " << drawn << " drawn, " << tally.left << " left; at the "
              << "values of y, " << tally.rightValues << " right values, " << tally.rightlyNone
              << " rightly without one, " << tally.unanswered << " convergent without one; "
              << tally.wrong << " wrong, " << tally.placeholders << " with a placeholder, "
              << tally.noReference << " without a reference; slowest " << tally.slowestSeconds
              << " s CPU: " << tally.slowest << "\n";
    EXPECT_EQ(tally.wrong, 0);
    EXPECT_EQ(tally.placeholders, 0);
    // The answers were judged in earnest on both sides.
    EXPECT_GT(tally.rightValues, 300);
    EXPECT_GT(tally.rightlyNone, 100);
}

TEST_F(DefiniteIntegralSweep, DrawnIntegralsAreRightOrLeftAndNeverHoldAPlaceholder) {
    gsl_error_handler_t* previous = gsl_set_error_handler_off();
    Generator generator(84);
    Tally tally;
    // Sixty integrals from each of the nine families.
    const int drawn = 540;
    for (int k = 0; k < drawn; ++k) {
        const Case c = generator.Next(k);
        SCOPED_TRACE(c.family + ": " + c.text + " from " + c.lower + " to " + c.upper);
        Run(c, tally);
    }
    gsl_set_error_handler(previous);
    std::cout << "definite integral sweep: " << drawn << " drawn, " << tally.divergent
              << " divergent, " << tally.convergent << " convergent with an antiderivative ("
              << tally.leftConvergent << " of them left), " << tally.unintegrable
              << " without one; " << tally.wrong << " wrong, " << tally.placeholders
              << " with a placeholder, " << tally.noReference << " without a reference; slowest "
              << tally.slowestSeconds << " s CPU: " << tally.slowest << "\n";
    EXPECT_EQ(tally.wrong, 0);
    EXPECT_EQ(tally.placeholders, 0);
    // At most one in twenty may be left: 300 convergent integrals allow 15. Multiplying instead of
    // dividing avoids rounding and a division by zero.
    EXPECT_LE(tally.leftConvergent * 20, tally.convergent);
    // The generator drew both kinds in earnest, and the reference judged the convergent ones.
    EXPECT_GT(tally.divergent, 100);
    EXPECT_GT(tally.convergent, 200);
    // The reference may fail for at most one in fifty, so 300 convergent integrals allow 6. Beyond
    // that, too many answers would go unchecked for the zero count of wrong ones to mean much.
    EXPECT_LE(tally.noReference * 50, tally.convergent);
}

} // namespace
} // namespace qv

// Fuzz target for Calculate's definite integrals: the whole path a numeric integral takes
// (the readers of the integrand's expression, the segments, the panels and the library's
// rules), through the evaluation entry Calculate uses. The input's bytes build a hostile
// integrand over a finite range as a sum of terms whose integrals are known in closed form
// (polynomials, e^(cx) up to overflow, sin and cos, narrow Gaussian peaks through erf,
// Lorentzians of width down to 1e-150 through arctan, steps of linear arguments, |x - c|, a
// round of a narrow peak, a small pole, and e^(cx) - e^(cx), 0 but not finite in doubles past
// overflow), over ranges down to a few doubles wide. A finding is a crash, a sanitizer report,
// an integral that takes more evaluations than any may (the proxy of its time) or more CPU
// than the sanitizer build allows for it, or a value shown that is not the reference's: within
// 1e-5 of it, or 0 within 1e-12 of the integral of |f|; a value for an integral that
// diverges, or whose value is beyond what doubles hold, is a finding too.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "math/symbol_naming.h"
#include "math/symbols.h"
#include "notebook/notebook.h"
#include "numeric/calc.h"
#include "numeric/calc_integral.h"
#include "numeric/calc_stack.h"
#include "numeric/trial_value.h"
#include "support/expr_text.h"

namespace {

using Real = long double;

// The most an integral may cost, the methods' million and the readings' budget together.
constexpr int64_t MOST_EVALUATIONS = 1'100'000;
// 2 s of CPU in Release; the sanitizers and the fuzzer's counters slow the engine about
// tenfold.
constexpr double MOST_CPU_SECONDS = 20;
constexpr Real RELATIVE = 1e-5L;
constexpr Real ZERO = 1e-12L;
constexpr int MOST_TERMS = 4;
constexpr Real PI = std::numbers::pi_v<long double>;

// The input read as small choices; past its end, zeros.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size)
        : data_(data)
        , size_(size) {}
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    // A choice among n.
    int pick(int n) { return next() % n; }
    // A fraction of [0, 1] in 256 steps.
    double fraction() { return next() / 255.0; }
    [[nodiscard]] bool done() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

std::string Number(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "(%.17g)", v);
    return buffer;
}

struct Range {
    double a = 0;
    double b = 1;
};

// A term: its text, its integral over the range, a bound of the integral of its |f|, and
// whether its integral diverges.
struct Term {
    std::string text;
    Real integral = 0;
    Real absIntegral = 0;
    bool diverges = false;
};

double Coefficient(Bytes& in) {
    const double mantissa = 1 + 8 * in.fraction();
    const int exponent = in.pick(7) - 3;
    return (in.pick(2) == 0 ? 1 : -1) * mantissa * std::pow(10.0, exponent);
}

// A point of the range: inside it, a few doubles from an end, or outside.
double PointOf(Bytes& in, const Range& r) {
    switch (in.pick(4)) {
    case 0: {
        double x = r.a;
        for (int k = in.pick(8) + 1; k > 0; --k) {
            x = std::nextafter(x, r.b);
        }
        return x;
    }
    case 1: {
        double x = r.b;
        for (int k = in.pick(8) + 1; k > 0; --k) {
            x = std::nextafter(x, r.a);
        }
        return x;
    }
    case 2:
        return r.a - (r.b - r.a) * (1 + 4 * in.fraction());
    default:
        return r.a + (r.b - r.a) * in.fraction();
    }
}

Range RangeOf(Bytes& in) {
    Range r;
    r.a = (in.pick(161) - 80) * 0.25 + in.fraction() * 1e-3;
    switch (in.pick(3)) {
    case 0: {
        // A few doubles wide.
        r.b = r.a;
        for (int k = in.pick(64) + 1; k > 0; --k) {
            r.b = std::nextafter(r.b, std::numeric_limits<double>::infinity());
        }
        break;
    }
    case 1:
        r.b = r.a + std::pow(10.0, in.pick(10) - 6);
        break;
    default: {
        constexpr double WIDTHS[] = {1, 3, 10, 100, 2000};
        r.b = r.a + WIDTHS[in.pick(5)];
        break;
    }
    }
    return r;
}

// The integral of floor(t) from 0 to u.
Real FloorIntegral(Real u) {
    const Real n = std::floor(u);
    return n * (u - n) + n * (n - 1) / 2;
}

// The integral of e^(-(x-c)^2/w) over [a, b]: erfc on one side of c, where erf's difference
// would cancel.
Real GaussIntegral(Real c, Real w, Real a, Real b) {
    const Real s = std::sqrt(w);
    if (b - a < 1e-7L * s) {
        // The middle value times the width, to (b - a)^2 / w.
        const Real m = (a + b) / 2 - c;
        return (b - a) * std::exp(-m * m / w);
    }
    const Real u = (a - c) / s;
    const Real v = (b - c) / s;
    Real d = 0;
    if (u >= 0) {
        d = std::erfc(u) - std::erfc(v);
    } else if (v <= 0) {
        d = std::erfc(-v) - std::erfc(-u);
    } else {
        d = std::erf(v) - std::erf(u);
    }
    return std::sqrt(PI * w) / 2 * d;
}

Term Polynomial(Bytes& in, const Range& r) {
    const double k = Coefficient(in);
    const int n = in.pick(6);
    Term t{Number(k) + "*x^" + std::to_string(n)};
    const Real a = r.a;
    const Real b = r.b;
    // b^(n+1) - a^(n+1) as (b - a) times a sum, which does not cancel over a narrow range.
    Real sum = 0;
    for (int j = 0; j <= n; ++j) {
        sum += std::pow(b, j) * std::pow(a, n - j);
    }
    t.integral = k * (b - a) * sum / (n + 1);
    const Real largest = std::max(std::fabs(a), std::fabs(b));
    t.absIntegral = std::fabs(k) * std::pow(largest, n) * (b - a);
    return t;
}

Term Exponential(Bytes& in, const Range& r) {
    const double k = Coefficient(in);
    constexpr double RATES[] = {1, -1, 10, 700, 800, 1000, 1200, -1000, 10000, 0.5};
    const double c = RATES[in.pick(10)];
    Term t{Number(k) + "*exp(" + Number(c) + "*x)"};
    // In long double, e^(cx) holds what doubles cannot, up to 1e4932.
    t.integral = k * std::exp(static_cast<Real>(c) * r.a) *
                 std::expm1(static_cast<Real>(c) * (static_cast<Real>(r.b) - r.a)) / c;
    t.absIntegral = std::fabs(t.integral);
    return t;
}

Term Trigonometric(Bytes& in, const Range& r) {
    const double k = Coefficient(in);
    constexpr double FREQUENCIES[] = {1, 3, 10, 50, 1000, 46351};
    const double w = FREQUENCIES[in.pick(6)];
    const double p = in.fraction() * 3;
    const bool sine = in.pick(2) == 0;
    Term t{Number(k) + (sine ? "*sin(" : "*cos(") + Number(w) + "*x+" + Number(p) + ")"};
    // The differences of cos and sin as products, which do not cancel over a narrow range.
    const Real middle = static_cast<Real>(w) * (static_cast<Real>(r.a) + r.b) / 2 + p;
    const Real half = std::sin(static_cast<Real>(w) * (static_cast<Real>(r.b) - r.a) / 2);
    t.integral = 2 * k * half * (sine ? std::sin(middle) : std::cos(middle)) / w;
    t.absIntegral = std::fabs(k) * (static_cast<Real>(r.b) - r.a);
    return t;
}

double Width(Bytes& in) {
    return std::pow(10.0, -static_cast<double>(in.pick(301))) * (1 + 9 * in.fraction());
}

Term Peak(Bytes& in, const Range& r) {
    const double k = Coefficient(in);
    const double c = PointOf(in, r);
    const double w = Width(in);
    Term t{Number(k) + "*exp(-(x-" + Number(c) + ")^2/" + Number(w) + ")"};
    t.integral = k * GaussIntegral(c, w, r.a, r.b);
    t.absIntegral = std::fabs(t.integral);
    return t;
}

Term Lorentzian(Bytes& in, const Range& r) {
    const double k = Coefficient(in);
    const double c = PointOf(in, r);
    const double e2 = Width(in);
    Term t{Number(k) + "/((x-" + Number(c) + ")^2+" + Number(e2) + ")"};
    const Real e = std::sqrt(static_cast<Real>(e2));
    const Real u = (r.a - static_cast<Real>(c)) / e;
    const Real v = (r.b - static_cast<Real>(c)) / e;
    // atan v - atan u as one arctangent where both lie on one side, which does not cancel.
    const Real difference =
        u * v > -1 ? std::atan((v - u) / (1 + u * v)) : std::atan(v) - std::atan(u);
    t.integral = k * difference / e;
    t.absIntegral = std::fabs(t.integral);
    return t;
}

Term Step(Bytes& in, const Range& r) {
    const double k = Coefficient(in);
    constexpr double SLOPES[] = {1, 2, 0.5, 3, 10};
    const double s = SLOPES[in.pick(5)];
    const double c = in.fraction() * 2 - 1;
    Term t{Number(k) + "*floor(" + Number(s) + "*x+" + Number(c) + ")"};
    const Real u = static_cast<Real>(s) * r.b + c;
    const Real v = static_cast<Real>(s) * r.a + c;
    t.integral = std::floor(u) == std::floor(v) ? k * std::floor(u) * (static_cast<Real>(r.b) - r.a)
                                                : k * (FloorIntegral(u) - FloorIntegral(v)) / s;
    t.absIntegral = std::fabs(k) * (std::max(std::fabs(u), std::fabs(v)) + 1) * (r.b - r.a);
    return t;
}

Term Kink(Bytes& in, const Range& r) {
    const double k = Coefficient(in);
    const double c = PointOf(in, r);
    Term t{Number(k) + "*abs(x-" + Number(c) + ")"};
    const Real a = r.a;
    const Real b = r.b;
    if (c <= r.a || c >= r.b) {
        // Linear on the range: the middle value times the width.
        t.integral = k * std::fabs((a + b) / 2 - c) * (b - a);
    } else {
        t.integral = k * ((a - c) * (a - c) + (b - c) * (b - c)) / 2;
    }
    t.absIntegral = std::fabs(t.integral);
    return t;
}

// round(e^(-(x-c)^2/w)): 1 where |x - c| <= sqrt(w ln 2).
Term PeakStep(Bytes& in, const Range& r) {
    const double k = Coefficient(in);
    const double c = PointOf(in, r);
    const double w = Width(in);
    Term t{Number(k) + "*round(exp(-(x-" + Number(c) + ")^2/" + Number(w) + "))"};
    const Real half = std::sqrt(w * std::log(2.0L));
    const Real lo = std::max<Real>(r.a, c - half);
    const Real hi = std::min<Real>(r.b, c + half);
    t.integral = k * std::max<Real>(hi - lo, 0);
    t.absIntegral = std::fabs(t.integral);
    return t;
}

// s/(x - c): no integral where c lies in the range or on an end.
Term Pole(Bytes& in, const Range& r) {
    const double k = std::pow(10.0, -static_cast<double>(in.pick(15)));
    const double c = PointOf(in, r);
    Term t{Number(k) + "/(x-" + Number(c) + ")"};
    if (c >= r.a && c <= r.b) {
        t.diverges = true;
        return t;
    }
    t.integral = k * std::log1p((static_cast<Real>(r.b) - r.a) / (r.a - static_cast<Real>(c)));
    t.absIntegral = std::fabs(t.integral);
    return t;
}

// e^(cx) - e^(cx): 0, and NaN in doubles where e^(cx) overflows.
Term NotANumberRegion(Bytes& in, const Range& /*r*/) {
    const double k = Coefficient(in);
    const double c = in.pick(2) == 0 ? 1000 : 800;
    return {Number(k) + "*(exp(" + Number(c) + "*x)-exp(" + Number(c) + "*x))", 0, 0, false};
}

Term TermOf(Bytes& in, const Range& r) {
    switch (in.pick(11)) {
    case 0:
        return Polynomial(in, r);
    case 1:
        return Exponential(in, r);
    case 2:
        return Trigonometric(in, r);
    case 3:
        return Peak(in, r);
    case 4:
        return Lorentzian(in, r);
    case 5:
        return Step(in, r);
    case 6:
        return Kink(in, r);
    case 7:
        return PeakStep(in, r);
    case 8:
        return Pole(in, r);
    case 9:
        return NotANumberRegion(in, r);
    default:
        return Polynomial(in, r);
    }
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

[[noreturn]] void Finding(const std::string& integral, const char* what, double shown,
                          Real reference) {
    std::fprintf(stderr, "integral finding: %s\n  %s: shown %.17g, reference %.20Lg\n",
                 integral.c_str(), what, shown, reference);
    std::abort();
}

// Whether the value shown is the reference's: within RELATIVE of it, or within ZERO of the
// integral of |f| (a true 0, or a value far below what double arithmetic resolves of f).
bool Right(double shown, Real reference, Real absIntegral) {
    const Real error = std::fabs(static_cast<Real>(shown) - reference);
    return error <= RELATIVE * std::fabs(reference) || error <= ZERO * absIntegral;
}

void Judge(const std::string& integral, double shown, Real reference, Real absIntegral,
           bool diverges) {
    if (std::isnan(shown)) {
        return; // "?" is never wrong
    }
    if (diverges) {
        Finding(integral, "a value for a divergent integral", shown, reference);
    }
    if (!(std::fabs(reference) <= std::numeric_limits<double>::max())) {
        Finding(integral, "a value beyond what doubles hold", shown, reference);
    }
    if (!std::isfinite(shown) || !Right(shown, reference, absIntegral)) {
        Finding(integral, "a wrong value", shown, reference);
    }
}

struct Notebook {
    Notebook()
        : notebook(std::make_unique<qv::Notebook>()) {
        qv::InitFloatingPoint();
        notebook->makeCurrent();
        for (const qv::SpecialSymbol& symbol : qv::SpecialSymbols()) {
            qv::DeclareSpecialSymbol(notebook->root, symbol.code);
        }
        qv::DeclareVar("x", qv::CLASS_VARIABLE, notebook->root);
        qv::RebuildKnowledge(notebook->root);
    }
    std::unique_ptr<qv::Notebook> notebook;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept to the end of the process and never destroyed: the store it lives in may be gone
    // before a static of this file would be.
    static const Notebook* const notebook = std::make_unique<Notebook>().release();
    (void)notebook;
    Bytes in(data, size);
    const Range r = RangeOf(in);
    std::string sum;
    Real reference = 0;
    Real absIntegral = 0;
    bool diverges = false;
    for (int i = 0; i < MOST_TERMS && (i == 0 || !in.done()); ++i) {
        const Term t = TermOf(in, r);
        sum += (i > 0 ? "+" : "") + t.text;
        reference += t.integral;
        absIntegral += t.absIntegral;
        diverges = diverges || t.diverges;
    }
    const std::string integral = "Integral((" + sum + ")*d*x):" + Number(r.a) + ":" + Number(r.b);
    qv::MathObj obj = qv::test::ReadExpr(integral);
    qv::ForEachObj(obj, qv::BindNumberOrName);
    qv::_integrandEvaluations = 0;
    qv::_trialEvaluations = 0;
    const double start = CpuSeconds();
    double shown = std::numeric_limits<double>::quiet_NaN();
    try {
        const qv::ErrorFrame frame;
        shown = qv::CalcReal(obj);
    } catch (const qv::QvError&) {
        // An error of the program's own (an overflow the arithmetic raises) is no value.
        qv::ResetCalcStack();
    }
    const double seconds = CpuSeconds() - start;
    qv::DisposeObj(obj);
    if (qv::_integrandEvaluations + qv::_trialEvaluations > MOST_EVALUATIONS) {
        Finding(integral, "more evaluations than an integral may take", shown, reference);
    }
    if (seconds > MOST_CPU_SECONDS) {
        Finding(integral, "more CPU than an integral may take", shown, reference);
    }
    Judge(integral, shown, reference, absIntegral, diverges);
    return 0;
}

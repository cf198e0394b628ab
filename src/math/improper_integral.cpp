#include "math/improper_integral.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "base/error_codes.h"
#include "framework/scoped_value.h"
#include "math/command_record.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/integral_span.h"
#include "math/integration.h"
#include "math/integration_constant.h"
#include "math/knowledge.h"
#include "math/limit_at_infinity.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/placeholder.h"
#include "math/simplify.h"
#include "math/singular_points.h"
#include "math/symbol_codes.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/uncalculate.h"
#include "math/value_class.h"
#include "math/value_range.h"

namespace qv::improper {

// The integrand evaluations one numeric check of a piece may make.
constexpr int64_t CHECK_EVALUATIONS = 20'000;

namespace {

// Singular points beyond this many between the limits (tan over a long span, or over an
// infinite one) leave the integral.
constexpr size_t MOST_POINTS = 64;
// Points where F alone jumps, every jump the same, are counted up to this many.
constexpr size_t MOST_REPEATED_POINTS = 4096;
// Halving the distance to a point stops at this width relative to the point.
constexpr double FINEST_WIDTH = 1e-12;
// Over this many halvings the change of a converging function shrinks at least by
// SHRINK_FACTOR (a jump does not shrink, a pole grows).
constexpr size_t SHRINK_SPAN = 20;
constexpr double SHRINK_FACTOR = 0.25;
// Doublings of the distance towards an infinite end: far enough for a tail such as 1/x to
// settle, not so far that sin and cos lose their digits (and seem to settle).
constexpr int32_t DOUBLINGS = 40;
// How near a point a singular part counts as vanishing there.
constexpr double AT_POINT = 1e-10;
// A piece's numeric integral and F's difference over it agree within this (relative).
constexpr double AGREE = 1e-6;
// Where a piece's numeric integral does not settle (an integrable singular end, x^(-99/100)
// at 0), F is checked on the piece without this fraction of it at each end.
constexpr double INNER_MARGIN = 1e-3;
// Points at which an entire antiderivative's derivative is compared with the integrand.
constexpr int32_t ENTIRE_POINTS = 64;
} // namespace

MathObj Span::WithTrials(MathObj expr) const {
    OwnedObj copy(DupObj(expr));
    for (const auto& [name, value] : trials) {
        const OwnedObj trial(NewRealObj(value));
        copy.reset(ReplaceAllObj(copy.release(), name, trial.get()));
    }
    return copy.release();
}

std::optional<Value> Span::valueOf(MathObj expr, double t) const {
    OwnedObj copy(DupObj(expr));
    const OwnedObj number(NewRealObj(t));
    copy.reset(ReplaceAllObj(copy.release(), var, number.get()));
    copy.reset(WithTrials(copy.get()));
    return ValueOfConstant(copy.get());
}

std::optional<Value> Span::ValueOfConstant(MathObj obj) {
    if (obj == nullptr || HasPlaceholder(obj)) {
        return std::nullopt;
    }
    const std::optional<NumericScalar> v = TryNumericScalar(obj);
    if (!v || !std::isfinite(v->re) || !std::isfinite(v->im)) {
        return std::nullopt;
    }
    return Value(v->re, v->im);
}

bool Span::Vanishes(const CriticalPart& part, double t) const {
    const std::optional<Value> h = valueOf(part.inner.get(), t);
    if (!h) {
        return true;
    }
    const double near = 1e-3 * std::max(1.0, std::fabs(t));
    double scale = 1;
    for (const double u : {t - near, t + near}) {
        if (const std::optional<Value> v = valueOf(part.inner.get(), u)) {
            scale = std::max(scale, std::abs(*v));
        }
    }
    return std::abs(*h) <= 1e-9 * scale;
}

std::vector<CriticalPart> AllParts(MathObj f, MathObj integrand, MathObj var) {
    std::vector<CriticalPart> parts = CriticalParts(f, var);
    if (integrand != nullptr) {
        std::vector<CriticalPart> more = CriticalParts(integrand, var);
        std::move(more.begin(), more.end(), std::back_inserter(parts));
    }
    return parts;
}

// Whether obj is a name the trial values stand for: a variable or constant of the notebook,
// or a subscripted one (the constants of integration are c_100, c_101 ...).
bool IsFreeName(MathObj obj) {
    if (ObjType(obj) == OBJ_SUBSCRIPT) {
        MathObj base = Child(obj, 0);
        return base != nullptr && IsFreeName(base);
    }
    return ObjType(obj) == OBJ_VAR && SymbolCodeOf(obj) == 0 && GetClass(obj) <= CLASS_VARIABLE;
}

// The free names of obj other than var, each once.
void CollectNames(MathObj obj, MathObj var, std::vector<MathObj>& names) {
    if (obj == nullptr) {
        return;
    }
    if (IsFreeName(obj)) {
        if (!SameObj(obj, var) && std::none_of(names.begin(), names.end(), [obj](MathObj seen) {
                return SameObj(seen, obj);
            })) {
            names.push_back(obj);
        }
        return;
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        CollectNames(Child(obj, i), var, names);
    }
}

namespace {

// The real value of a limit (an infinity included), or nothing.
std::optional<double> LimitPoint(MathObj obj) {
    if (obj == nullptr || HasPlaceholder(obj)) {
        return std::nullopt;
    }
    if (IsInfinitySymbol(obj)) {
        return INF;
    }
    if (ObjType(obj) == OBJ_NEG && Child(obj, 0) != nullptr && IsInfinitySymbol(Child(obj, 0))) {
        return -INF;
    }
    const std::optional<NumericScalar> v = TryNumericScalar(obj);
    if (!v || std::isnan(v->re) || std::fabs(v->im) > FLAT * (1 + std::fabs(v->re))) {
        return std::nullopt;
    }
    return v->re;
}

} // namespace

double Finest(double t) {
    return FINEST_WIDTH * std::max(1.0, std::fabs(t));
}

namespace {

struct OneSided {
    Value value;
    double error = 0;
};

// The limit of a run of values, each taken twice as near the point as the one before: its
// changes must die away steadily, as they do for a function that has a limit there (the
// values of an oscillation may fall close together by chance, but not one after another).
std::optional<OneSided> LimitOfRun(const std::vector<Value>& run) {
    constexpr size_t SETTLED = 4;
    if (run.size() <= SHRINK_SPAN + 1) {
        return std::nullopt;
    }
    std::vector<double> changes;
    for (size_t i = 1; i < run.size(); ++i) {
        changes.push_back(std::abs(run[i] - run[i - 1]));
    }
    const double flat = FLAT * (1 + std::abs(run.back()));
    if (std::all_of(changes.end() - SETTLED, changes.end(),
                    [flat](double d) { return d <= flat; })) {
        return OneSided{run.back(), changes.back()};
    }
    const double newest = changes.back();
    const double older = changes[changes.size() - 1 - SHRINK_SPAN];
    if (!(newest <= SHRINK_FACTOR * older)) {
        return std::nullopt;
    }
    for (size_t i = changes.size() - SHRINK_SPAN; i < changes.size(); ++i) {
        if (changes[i] > 1.01 * changes[i - 1] + flat) {
            return std::nullopt;
        }
    }
    // What is left of a run shrinking by the ratio r per halving: r / (1 - r) of its last
    // change, taken twice over.
    const double ratio = std::min(0.95, std::pow(newest / older, 1.0 / SHRINK_SPAN));
    return OneSided{run.back(), 2 * newest * ratio / (1 - ratio)};
}

// The limit of expr at c from `side` (+1 above, -1 below); at an infinite c, towards it.
std::optional<OneSided> LimitAt(const Span& span, MathObj expr, double c, int side, double width) {
    std::vector<Value> run;
    if (std::isinf(c)) {
        const double start = std::max(1.0, width);
        for (int32_t k = 0; k < DOUBLINGS; ++k) {
            const std::optional<Value> v =
                span.valueOf(expr, (c > 0 ? 1 : -1) * std::ldexp(start, k));
            if (!v) {
                return std::nullopt;
            }
            run.push_back(*v);
        }
        return LimitOfRun(run);
    }
    for (double h = width; h >= Finest(c); h /= 2) {
        const std::optional<Value> v = span.valueOf(expr, c + side * h);
        if (!v) {
            return std::nullopt;
        }
        run.push_back(*v);
    }
    return LimitOfRun(run);
}

} // namespace

// The exact form of a point found numerically (pi/2, 3/2), or null.
MathObj ExactPoint(double c) {
    if (std::isinf(c)) {
        return NewRealObj(c);
    }
    OwnedObj exact(UnCalcNumber(c, true));
    const std::optional<Value> v = Span::ValueOfConstant(exact.get());
    if (!v || std::abs(*v - Value(c, 0)) > 1e-12 * std::max(1.0, std::fabs(c))) {
        return nullptr;
    }
    return exact.release();
}

namespace {

// The value of F (or a term of it) at a point, from one side.
struct Side {
    OwnedObj exact; // new, unsimplified
    Value numeric;  // with the trial values
    bool plain = false;
    // Taken exactly: F at the point itself, or its limit at an infinite end found on the
    // whole of F (not a number recognised from values near it).
    bool exactly = false;
};

// Whether expr, once simplified, still holds an infinity.
bool HoldsInfinity(MathObj expr) {
    const OwnedObj simplified(Simplify(DupObj(expr)));
    bool found = false;
    ForEachObj(simplified.get(), [&found](MathObj o) { found = found || IsInfinitySymbol(o); });
    return found;
}

} // namespace

// The value of expr, free of the variable, when it has a finite one (no placeholder once
// simplified), with the trial values for the other names.
bool ConstantValue(const Span& span, MathObj expr, Value& numeric) {
    if (expr == nullptr || DependsOn(expr, span.var)) {
        return false;
    }
    const OwnedObj simplified(Simplify(DupObj(expr)));
    if (HasPlaceholder(simplified.get())) {
        return false;
    }
    const OwnedObj trial(span.WithTrials(simplified.get()));
    const std::optional<Value> v = Span::ValueOfConstant(trial.get());
    if (!v) {
        return false;
    }
    numeric = *v;
    return true;
}

namespace {

// term with point in place of the variable, when that has a finite value; null otherwise.
MathObj SubstitutedValue(const Span& span, MathObj term, MathObj point, Value& numeric) {
    OwnedObj at(ReplaceAllObj(DupObj(term), span.var, point));
    return ConstantValue(span, at.get(), numeric) ? at.release() : nullptr;
}

// The parts of expr with a pole at c.
std::vector<const CriticalPart*> PolesAt(const Span& span, const std::vector<CriticalPart>& parts,
                                         double c) {
    std::vector<const CriticalPart*> poles;
    for (const CriticalPart& part : parts) {
        if (part.kind == CriticalKind::POLE && span.Vanishes(part, c)) {
            poles.push_back(&part);
        }
    }
    return poles;
}

// term with each of its parts that has a pole at c replaced by the infinity it tends to from
// `side` (tan(x/2) at pi from below by inf: arctan(inf) is pi/2), then the point put in.
MathObj PolesAsInfinities(const Span& span, MathObj term, double c, MathObj point, int side) {
    const std::vector<CriticalPart> parts = CriticalParts(term, span.var);
    OwnedObj replaced(DupObj(term));
    const double near = c + side * 1e-7 * std::max(1.0, std::fabs(c));
    for (const CriticalPart* part : PolesAt(span, parts, c)) {
        const std::optional<Value> v = span.valueOf(part->site, near);
        if (!v || v->real() == 0) {
            return nullptr;
        }
        const OwnedObj infinity(NewRealObj(v->real() > 0 ? INF : -INF));
        replaced.reset(ReplaceAllObj(replaced.release(), part->site, infinity.get()));
    }
    if (DependsOn(replaced.get(), span.var)) {
        if (point == nullptr) {
            return nullptr;
        }
        replaced.reset(ReplaceAllObj(replaced.release(), span.var, point));
    }
    return replaced.release();
}

// An exact form of a term's limit L: the term at an infinite end, its poles as infinities,
// or (with no other names about) L recognised.
std::optional<Side> ExactLimit(const Span& span, MathObj term, double c, MathObj point, int side,
                               const OneSided& limit) {
    std::vector<OwnedObj> candidates;
    if (std::isinf(c)) {
        candidates.emplace_back(ReplaceAllObj(DupObj(term), span.var, point));
    } else {
        candidates.emplace_back(PolesAsInfinities(span, term, c, point, side));
    }
    if (span.trials.empty() && std::fabs(limit.value.imag()) <= FLAT) {
        candidates.emplace_back(UnCalcNumber(limit.value.real(), true));
    }
    const double allowed = AGREE * (1 + std::abs(limit.value)) + 10 * limit.error;
    // A form that simplifies free of infinity first (arctan(inf) may stay as it is).
    for (const bool infinityAllowed : {false, true}) {
        for (OwnedObj& candidate : candidates) {
            Side found;
            if (candidate != nullptr && (infinityAllowed || !HoldsInfinity(candidate.get())) &&
                ConstantValue(span, candidate.get(), found.numeric) &&
                std::abs(found.numeric - limit.value) <= allowed) {
                found.exact = std::move(candidate);
                return found;
            }
        }
    }
    return std::nullopt;
}

// Whether the run moves one way with steps that never grow: it approaches something.
bool Steady(const std::vector<Value>& run) {
    if (run.size() <= SHRINK_SPAN + 1) {
        return false;
    }
    const size_t from = run.size() - SHRINK_SPAN;
    const double first = (run[from] - run[from - 1]).real();
    for (size_t i = from; i < run.size(); ++i) {
        const Value step = run[i] - run[i - 1];
        const Value before = run[i - 1] - run[i - 2];
        if (std::fabs(step.imag()) > FLAT * (1 + std::abs(run[i])) || step.real() * first <= 0 ||
            std::abs(step) > std::abs(before) * (1 + FLAT)) {
            return false;
        }
    }
    return true;
}

// A term creeping towards its limit at an infinite end (x^(-1/10), -1/ln x) changes too
// slowly for a run of values to show that it settles: its value there as the simplifier
// writes it with the end put in is taken when that is finite and the run moves steadily
// towards it.
std::optional<Side> CreepingLimit(const Span& span, MathObj term, double c, MathObj point,
                                  double width) {
    if (point == nullptr) {
        return std::nullopt;
    }
    std::vector<Value> run;
    const double start = std::max(1.0, width);
    for (int32_t k = 0; k < DOUBLINGS; ++k) {
        const std::optional<Value> v = span.valueOf(term, (c > 0 ? 1 : -1) * std::ldexp(start, k));
        if (!v) {
            return std::nullopt;
        }
        run.push_back(*v);
    }
    if (!Steady(run)) {
        return std::nullopt;
    }
    Side found;
    found.exact.reset(Simplify(ReplaceAllObj(DupObj(term), span.var, point)));
    if (HoldsInfinity(found.exact.get()) ||
        !ConstantValue(span, found.exact.get(), found.numeric)) {
        return std::nullopt;
    }
    const Value last = run.back();
    const double towards = (found.numeric - last).real() * (last - run[run.size() - 2]).real();
    if (std::fabs(found.numeric.imag() - last.imag()) > FLAT * (1 + std::abs(last)) ||
        towards < 0) {
        return std::nullopt;
    }
    return found;
}

// One term of F at c from `side`: the term at the point where no pole of it meets c, else
// its one-sided limit, which must exist and be written exactly.
std::optional<Side> TermSide(const Span& span, MathObj term, double c, MathObj point, int side,
                             double width) {
    const std::vector<CriticalPart> parts = CriticalParts(term, span.var);
    if (std::isfinite(c) && point != nullptr && PolesAt(span, parts, c).empty()) {
        Side found;
        found.exact.reset(SubstitutedValue(span, term, point, found.numeric));
        if (found.exact != nullptr) {
            found.plain = true;
            found.exactly = true;
            return found;
        }
    }
    const std::optional<OneSided> limit = LimitAt(span, term, c, side, width);
    if (!limit) {
        return std::isinf(c) ? CreepingLimit(span, term, c, point, width) : std::nullopt;
    }
    if (std::abs(limit->value) <= limit->error + FLAT) {
        Side zero;
        zero.exact.reset(NewZeroObj());
        return zero;
    }
    return ExactLimit(span, term, c, point, side, *limit);
}

// F's limit at an infinite end c taken exactly on the whole of F, where the growth of its
// terms cancels (the logarithms of complex linear factors); it must agree with F's values
// towards c where those settle.
std::optional<Side> WholeLimit(const Span& span, double c, int side, double width) {
    bool exactly = false;
    OwnedObj exact(LimitAtInfinity(span.f, span.var, c > 0 ? 1 : -1, exactly));
    Side found;
    if (exact == nullptr || !ConstantValue(span, exact.get(), found.numeric)) {
        return std::nullopt;
    }
    if (const std::optional<OneSided> limit = LimitAt(span, span.f, c, side, width)) {
        const double allowed = AGREE * (1 + std::abs(limit->value)) + 10 * limit->error;
        if (std::abs(found.numeric - limit->value) > allowed) {
            return std::nullopt;
        }
    }
    found.exact = std::move(exact);
    found.exactly = exactly;
    return found;
}

// F at c from `side`: as it stands where F has a value there and no pole meets c, at an
// infinite end its limit taken on the whole of it, otherwise term by term (each term's limit
// must exist).
std::optional<Side> SideValue(const Span& span, double c, MathObj point, int side, double width) {
    std::optional<Side> whole = TermSide(span, span.f, c, point, side, width);
    if (!whole && std::isinf(c)) {
        whole = WholeLimit(span, c, side, width);
    }
    if (whole || ObjType(span.f) != OBJ_SUM) {
        return whole;
    }
    Side sum;
    OwnedObj terms(NewNaryObj(OBJ_SUM, SubObjCount(span.f)));
    for (int32_t i = 0; i < SubObjCount(span.f); ++i) {
        MathObj term = Child(span.f, i);
        std::optional<Side> part =
            term == nullptr ? std::nullopt : TermSide(span, term, c, point, side, width);
        if (!part) {
            return std::nullopt;
        }
        sum.numeric += part->numeric;
        SetSubObj(terms.get(), i, part->exact.release());
    }
    sum.exact = std::move(terms);
    return sum;
}

bool HoldsImaginaryUnit(MathObj obj) {
    bool found = false;
    ForEachObj(obj, [&found](MathObj o) { found = found || IsImaginaryUnit(o); });
    return found;
}

// The singular points of the integrand and of F strictly between lo and hi, with lo and hi;
// nothing when there are too many to take.
std::optional<std::vector<double>> CutPoints(const Span& span,
                                             const std::vector<CriticalPart>& parts, double lo,
                                             double hi, size_t most = MOST_POINTS) {
    std::vector<double> cuts{lo, hi};
    for (const CriticalPart& part : parts) {
        const RealFunction h = [&span, &part](double t) -> std::optional<double> {
            const std::optional<Value> v = span.valueOf(part.inner.get(), t);
            if (!v || std::fabs(v->imag()) > FLAT * (1 + std::fabs(v->real()))) {
                return std::nullopt;
            }
            return v->real();
        };
        const std::optional<std::vector<double>> zeros = ZerosOn(h, lo, hi, most);
        if (!zeros) {
            return std::nullopt;
        }
        // An inner part with complex coefficients (x - a of a complex a) seems real where its
        // real part dwarfs its imaginary one: the edge of that seeming is no point of its own.
        const bool complex = HoldsImaginaryUnit(part.inner.get());
        for (const double z : *zeros) {
            const double margin = 1e-12 * std::max(1.0, std::fabs(z));
            if (z > lo + margin && z < hi - margin && (!complex || span.Vanishes(part, z))) {
                cuts.push_back(z);
            }
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end(),
                           [](double u, double v) {
                               return u == v ||
                                      (std::isfinite(u) &&
                                       std::fabs(u - v) <= 1e-12 * std::max(1.0, std::fabs(u)));
                           }),
               cuts.end());
    if (cuts.size() < 2 || cuts.size() > most) {
        return std::nullopt;
    }
    return cuts;
}

// The program's own numeric integral of the integrand over [l, r], or nothing where it does
// not settle.
std::optional<Value> Quadrature(const Span& span, double l, double r) {
    // A piece that does not settle within the budget is checked another way, or left.
    const ScopedValue<int64_t> budget(_integrandEvaluationBudget, CHECK_EVALUATIONS);
    OwnedObj integral(NewNaryObj(OBJ_INTEGRAL, 3));
    SetSubObj(integral.get(), 0, span.WithTrials(span.integrand));
    SetSubObj(integral.get(), 1, NewRealObj(l));
    SetSubObj(integral.get(), 2, NewRealObj(r));
    const std::optional<NumericScalar> v = TryCalculatedScalar(integral.get());
    if (!v || !std::isfinite(v->re) || !std::isfinite(v->im)) {
        return std::nullopt;
    }
    return Value(v->re, v->im);
}

} // namespace

bool Agree(Value q, Value d) {
    return std::abs(q - d) <= AGREE * (1 + std::abs(q) + std::abs(d));
}

namespace {

// Whether obj is entire in var: built from the variable and constants by sums, products,
// quotients by constants, powers with a whole exponent or a constant base, sin, cos, sinh,
// cosh and exp. Such a function has no point where it jumps or ceases to have a value.
bool IsEntire(MathObj obj, MathObj var) {
    if (obj == nullptr || !DependsOn(obj, var)) {
        return true;
    }
    const auto entireChildren = [obj, var](int32_t from) {
        for (int32_t i = from; i < SubObjCount(obj); ++i) {
            if (!IsEntire(Child(obj, i), var)) {
                return false;
            }
        }
        return true;
    };
    switch (ObjType(obj)) {
    case OBJ_VAR:
        return SameObj(obj, var);
    case OBJ_SUM:
    case OBJ_PRODUCT:
    case OBJ_NEG:
    case OBJ_PAREN:
        return entireChildren(FirstSubObjIndex(obj));
    case OBJ_QUOTIENT:
        return !DependsOn(Child(obj, 1), var) && IsEntire(Child(obj, 0), var);
    case OBJ_POWER: {
        if (!DependsOn(Child(obj, 1), var)) {
            const std::optional<NumericScalar> e = TryNumericScalar(Child(obj, 1));
            return e && e->im == 0 && e->re >= 0 && e->re == std::floor(e->re) &&
                   IsEntire(Child(obj, 0), var);
        }
        return !DependsOn(Child(obj, 0), var) && IsEntire(Child(obj, 1), var);
    }
    case OBJ_APPLY: {
        const int32_t code = SymbolCodeOf(Child(obj, 0));
        return (code == SIN_CODE || code == COS_CODE || code == SINH_CODE || code == COSH_CODE ||
                code == EXP_CODE) &&
               IsEntire(Child(obj, 1), var);
    }
    default:
        return false;
    }
}

// The integrand (borrowed) as a function, without its differential d var, as a new object;
// null when it ends in none.
MathObj WithoutDifferential(MathObj integrand, MathObj var) {
    const int32_t n =
        integrand != nullptr && ObjType(integrand) == OBJ_PRODUCT ? SubObjCount(integrand) : 0;
    if (n >= 3 && IsDifferentialD(Child(integrand, n - 2)) &&
        SameObj(Child(integrand, n - 1), var)) {
        OwnedObj rest(DupObj(integrand));
        DeleteSubObjs(rest.get(), n - 2, n);
        return rest.release();
    }
    if (n >= 2 && IsDifferentialFactor(Child(integrand, n - 1)) &&
        SameObj(GetSubObj(Child(integrand, n - 1), 1), var)) {
        OwnedObj rest(DupObj(integrand));
        DeleteSubObjs(rest.get(), n - 1, n);
        return rest.release();
    }
    return nullptr;
}

// Whether F, entire like the integrand, is an antiderivative of it on [l, r]: its derivative
// and the integrand agree at points spread irregularly over the piece. An entire F has no
// jump, so F's change over the piece is the integral, however often the integrand
// oscillates there (a quadrature of thousands of periods does not settle).
bool EntireAgrees(const Span& span, double l, double r) {
    const OwnedObj integrand(WithoutDifferential(span.integrand, span.var));
    if (integrand == nullptr || !std::isfinite(l) || !std::isfinite(r) ||
        !IsEntire(integrand.get(), span.var) || !IsEntire(span.f, span.var)) {
        return false;
    }
    const OwnedObj slope(DerivativeWrt(span.f, span.var));
    if (slope == nullptr) {
        return false;
    }
    double scale = 0;
    double most = 0;
    for (int32_t k = 0; k < ENTIRE_POINTS; ++k) {
        // The fractional parts of k times the golden ratio: no two points close, and no
        // period of the integrand lined up with them.
        const double s = std::fmod((k + 0.5) * 0.6180339887498949, 1.0);
        const std::optional<Value> want = span.valueOf(integrand.get(), PointAlong(l, r, s));
        const std::optional<Value> got = span.valueOf(slope.get(), PointAlong(l, r, s));
        if (!want || !got) {
            return false;
        }
        scale = std::max({scale, std::abs(*want), std::abs(*got)});
        most = std::max(most, std::abs(*got - *want));
    }
    return most <= AGREE * scale;
}

// Whether F tends to fe at the finite end e of a piece, followed from inside (side +1 from
// above, -1 from below) from `width` away, where the piece's check began. The check of the
// piece without its ends says nothing of what F does between them and the ends: with a name at
// a trial value F may jump there (arctan(x/a) at a = 0 is pi/2 beside 0, while the value taken
// at 0 is arctan(0/a) = 0). A limit F creeps to (100 x^(1/100) at 0) is taken where F has that
// value at the end itself and moves steadily towards it.
bool EndAgrees(const Span& span, double e, int side, double width, Value fe) {
    if (std::isinf(e)) {
        // F's side there is its own limit, followed numerically.
        return true;
    }
    std::vector<Value> run;
    for (double h = width; h >= Finest(e); h /= 2) {
        const std::optional<Value> v = span.valueOf(span.f, e + side * h);
        if (!v) {
            return false;
        }
        run.push_back(*v);
    }
    if (const std::optional<OneSided> limit = LimitOfRun(run)) {
        return std::abs(limit->value - fe) <= AGREE * (1 + std::abs(fe)) + 10 * limit->error;
    }
    const std::optional<Value> at = span.valueOf(span.f, e);
    if (!at || !Agree(*at, fe) || !Steady(run)) {
        return false;
    }
    const Value last = run.back();
    return (fe - last).real() * (last - run[run.size() - 2]).real() >= 0;
}

// Whether F's values at the piece's ends are fl and fr: an entire F has no jump, so its value
// at an end is its limit there.
bool EntireEndsAgree(const Span& span, double l, double r, Value fl, Value fr) {
    const std::optional<Value> vl = span.valueOf(span.f, l);
    const std::optional<Value> vr = span.valueOf(span.f, r);
    return vl && vr && Agree(*vl, fl) && Agree(*vr, fr);
}

// Whether F's change over the piece [l, r] (from fl to fr) is the integrand's numeric
// integral there; where that does not settle, F is checked on the piece without its ends
// (its limits at the ends followed from there), or, entire, by its derivative. A numeric
// integral that has no value never counts as agreeing.
bool PieceAgrees(const Span& span, double l, double r, Value fl, Value fr) {
    if (const std::optional<Value> q = Quadrature(span, l, r)) {
        return Agree(*q, fr - fl);
    }
    if (EntireAgrees(span, l, r)) {
        return EntireEndsAgree(span, l, r, fl, fr);
    }
    double l2 = -16;
    double r2 = 16;
    if (std::isfinite(l) && std::isfinite(r)) {
        l2 = l + INNER_MARGIN * (r - l);
        r2 = r - INNER_MARGIN * (r - l);
    } else if (std::isfinite(l)) {
        l2 = l + INNER_MARGIN;
        r2 = l2 + 16 * std::max(1.0, std::fabs(l));
    } else if (std::isfinite(r)) {
        r2 = r - INNER_MARGIN;
        l2 = r2 - 16 * std::max(1.0, std::fabs(r));
    }
    const std::optional<Value> inner = Quadrature(span, l2, r2);
    const std::optional<Value> f1 = span.valueOf(span.f, l2);
    const std::optional<Value> f2 = span.valueOf(span.f, r2);
    return inner && f1 && f2 && Agree(*inner, *f2 - *f1) && EndAgrees(span, l, 1, l2 - l, fl) &&
           EndAgrees(span, r, -1, r - r2, fr);
}

// Whether F has a value anywhere between lo and hi: one that has none (a function the
// evaluator does not know) cannot be checked.
bool HasValues(const Span& span, double lo, double hi) {
    for (int32_t k = 1; k < 6; ++k) {
        if (span.valueOf(span.f, PointAlong(lo, hi, k / 6.0))) {
            return true;
        }
    }
    return false;
}

} // namespace

MathObj PlainDifference(MathObj f, MathObj var, MathObj lower, MathObj upper) {
    OwnedObj atUpper(ReplaceAllObj(DupObj(f), var, upper));
    OwnedObj atLower(ReplaceAllObj(DupObj(f), var, lower));
    return BuildNode(NewDiffObj, std::move(atUpper), std::move(atLower));
}

namespace {

// F at the ends (from inside), its numeric one-sided values at every point (below[i] from
// the left, above[i] from the right; the ends' outer sides unused), and its jumps F(c-) -
// F(c+) at the points inside where it jumps.
struct PointValues {
    std::optional<Side> atLow;
    std::optional<Side> atHigh;
    std::vector<Value> below;
    std::vector<Value> above;
    std::vector<OwnedObj> jumps;
};

// How far from cuts[i] its one-sided limits are approached from.
double Reach(const std::vector<double>& cuts, size_t i, int side) {
    const size_t j = side < 0 ? i - 1 : i + 1;
    if (std::isinf(cuts[i])) {
        return 2 * std::max(1.0, std::fabs(cuts[j]));
    }
    if (std::isinf(cuts[j])) {
        return 1;
    }
    return std::fabs(cuts[j] - cuts[i]) / 4;
}

// One term of F crossing the point c inside: continuous where none of its poles meets c
// (its value there on both sides), else both one-sided limits, written exactly when they
// differ. False when a limit does not exist.
bool CrossTerm(const Span& span, MathObj term, const std::vector<double>& cuts, size_t i,
               MathObj point, PointValues& values) {
    const double c = cuts[i];
    const std::vector<CriticalPart> parts = CriticalParts(term, span.var);
    if (PolesAt(span, parts, c).empty()) {
        std::optional<Value> v = span.valueOf(term, c);
        if (!v) {
            const std::optional<OneSided> limit = LimitAt(span, term, c, 1, Reach(cuts, i, 1));
            v = limit ? std::optional<Value>(limit->value) : std::nullopt;
        }
        if (!v) {
            return false;
        }
        values.below[i] += *v;
        values.above[i] += *v;
        return true;
    }
    std::optional<Side> left = TermSide(span, term, c, point, -1, Reach(cuts, i, -1));
    std::optional<Side> right = TermSide(span, term, c, point, 1, Reach(cuts, i, 1));
    if (!left || !right) {
        return false;
    }
    values.below[i] += left->numeric;
    values.above[i] += right->numeric;
    if (std::abs(left->numeric - right->numeric) > FLAT * (1 + std::abs(left->numeric))) {
        values.jumps.emplace_back(
            BuildNode(NewDiffObj, std::move(left->exact), std::move(right->exact)));
    }
    return true;
}

// A bar's F taken exactly at both ends of the one piece between them, where the numeric
// integral has no value to check it against.
bool ExactWithoutNumericValue(const Span& span, const std::vector<double>& cuts,
                              const PointValues& values) {
    return span.exactEndsSuffice && cuts.size() == 2 && values.atLow && values.atHigh &&
           values.atLow->exactly && values.atHigh->exactly && !Quadrature(span, cuts[0], cuts[1]);
}

// F's values on both sides of every point; false when one has none (the integral diverges).
bool TakeSides(const Span& span, const std::vector<double>& cuts, MathObj first, MathObj last,
               PointValues& values) {
    const size_t n = cuts.size();
    values.below.assign(n, Value());
    values.above.assign(n, Value());
    values.atLow = SideValue(span, cuts[0], first, 1, Reach(cuts, 0, 1));
    values.atHigh = SideValue(span, cuts[n - 1], last, -1, Reach(cuts, n - 1, -1));
    if (!values.atLow || !values.atHigh) {
        return false;
    }
    values.above[0] = values.atLow->numeric;
    values.below[n - 1] = values.atHigh->numeric;
    const bool sum = ObjType(span.f) == OBJ_SUM;
    for (size_t i = 1; i + 1 < n; ++i) {
        const OwnedObj point(ExactPoint(cuts[i]));
        for (int32_t k = 0; k < (sum ? SubObjCount(span.f) : 1); ++k) {
            MathObj term = sum ? Child(span.f, k) : span.f;
            if (term == nullptr || !CrossTerm(span, term, cuts, i, point.get(), values)) {
                return false;
            }
        }
    }
    return true;
}

// F's value at b less its value at a, with F's jumps inside added: the integral from a to b.
DefiniteValue Compose(PointValues& values, bool ascending) {
    Side& atUpper = ascending ? *values.atHigh : *values.atLow;
    Side& atLower = ascending ? *values.atLow : *values.atHigh;
    DefiniteValue result;
    result.plain = atUpper.plain && atLower.plain && values.jumps.empty();
    OwnedObj total(BuildNode(NewDiffObj, std::move(atUpper.exact), std::move(atLower.exact)));
    // A jump of F where the integrand is continuous counts along the way.
    for (OwnedObj& jump : values.jumps) {
        total.reset(ascending ? BuildNode(NewSumObj, std::move(total), std::move(jump))
                              : BuildNode(NewDiffObj, std::move(total), std::move(jump)));
    }
    result.value = std::move(total);
    return result;
}

} // namespace

DefiniteValue Improper() {
    DefiniteValue result;
    result.improper = true;
    return result;
}

namespace {

// F's jump at every point inside, checked against the first one from F's values just beside
// each point, and each piece between against the numeric integral: the number of points, or
// nothing where a jump or a piece differs.
std::optional<size_t> SameJumps(const Span& span, const std::vector<double>& cuts, Value low,
                                Value high, Value jump) {
    Value previous = low;
    const size_t n = cuts.size();
    for (size_t i = 1; i < n; ++i) {
        const double c = cuts[i];
        const double h = FINEST_WIDTH * 1e3 * std::max(1.0, std::fabs(c));
        std::optional<Value> below = high;
        std::optional<Value> above;
        if (i + 1 < n) {
            below = span.valueOf(span.f, c - h);
            above = span.valueOf(span.f, c + h);
            if (!below || !above || !Agree(*below - *above, jump)) {
                return std::nullopt;
            }
        }
        const std::optional<Value> q = Quadrature(span, cuts[i - 1], c);
        if (!q || !Agree(*q, *below - previous)) {
            return std::nullopt;
        }
        previous = above.value_or(Value());
    }
    return n - 2;
}

// Where F jumps at more points than are taken one by one (arctan(k tan(x/2)) over a long
// span) while the integrand itself has no singular point there: every jump is the first,
// written exactly once and counted.
DefiniteValue RepeatedJumps(const Span& span, double a, double b, MathObj lower, MathObj upper) {
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    if (!std::isfinite(lo) || !std::isfinite(hi) || span.integrand == nullptr) {
        return Improper();
    }
    const std::optional<std::vector<double>> own =
        CutPoints(span, CriticalParts(span.integrand, span.var), lo, hi);
    const std::optional<std::vector<double>> cuts =
        CutPoints(span, span.allParts, lo, hi, MOST_REPEATED_POINTS);
    if (!own || own->size() != 2 || !cuts || cuts->size() < 3) {
        return Improper();
    }
    const bool ascending = a < b;
    const size_t n = cuts->size();
    std::optional<Side> atLow =
        SideValue(span, lo, ascending ? lower : upper, 1, Reach(*cuts, 0, 1));
    std::optional<Side> atHigh =
        SideValue(span, hi, ascending ? upper : lower, -1, Reach(*cuts, n - 1, -1));
    const OwnedObj point(ExactPoint((*cuts)[1]));
    std::optional<Side> left = SideValue(span, (*cuts)[1], point.get(), -1, Reach(*cuts, 1, -1));
    std::optional<Side> right = SideValue(span, (*cuts)[1], point.get(), 1, Reach(*cuts, 1, 1));
    if (!atLow || !atHigh || !left || !right) {
        return Improper();
    }
    const std::optional<size_t> count =
        SameJumps(span, *cuts, atLow->numeric, atHigh->numeric, left->numeric - right->numeric);
    if (!count) {
        return Improper();
    }
    OwnedObj jumps(
        BuildNode(NewProductObj, OwnNew(NewIntObj(static_cast<int32_t>(*count))),
                  OwnNew(BuildNode(NewDiffObj, std::move(left->exact), std::move(right->exact)))));
    DefiniteValue result;
    result.value.reset(ascending ? BuildNode(NewSumObj,
                                             OwnNew(BuildNode(NewDiffObj, std::move(atHigh->exact),
                                                              std::move(atLow->exact))),
                                             std::move(jumps))
                                 : BuildNode(NewDiffObj,
                                             OwnNew(BuildNode(NewDiffObj, std::move(atLow->exact),
                                                              std::move(atHigh->exact))),
                                             std::move(jumps)));
    return result;
}

} // namespace

DefiniteValue DecideNumeric(const Span& span, double a, double b, MathObj lower, MathObj upper) {
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    DefiniteValue plain;
    plain.plain = true;
    if (!(hi > lo)) {
        return plain;
    }
    if (!HasValues(span, lo, hi)) {
        if (span.withNames) {
            return Improper();
        }
        return plain;
    }
    const std::optional<std::vector<double>> cuts = CutPoints(span, span.allParts, lo, hi);
    if (!cuts) {
        return RepeatedJumps(span, a, b, lower, upper);
    }
    PointValues values;
    const bool ascending = a < b;
    if (!TakeSides(span, *cuts, ascending ? lower : upper, ascending ? upper : lower, values)) {
        return Improper();
    }
    for (size_t i = 0; span.integrand != nullptr && i + 1 < cuts->size(); ++i) {
        if (!PieceAgrees(span, (*cuts)[i], (*cuts)[i + 1], values.above[i], values.below[i + 1]) &&
            !ExactWithoutNumericValue(span, *cuts, values)) {
            return Improper();
        }
    }
    return Compose(values, ascending);
}

// How far a limit may range: its value, the bounds the knowledge gives a name, or every real.
ValueInterval Range(MathObj limit) {
    if (const std::optional<double> v = LimitPoint(limit)) {
        return ValueInterval{*v, *v, false, false};
    }
    if (limit != nullptr && IsVarObj(limit)) {
        if (const std::optional<ValueInterval> known = KnownInterval(limit)) {
            return *known;
        }
    }
    return ValueInterval{};
}

namespace {

// The values either range covers, an end open only where every range reaching it leaves it
// open.
ValueInterval Union(const ValueInterval& p, const ValueInterval& q) {
    ValueInterval u;
    u.lo = std::min(p.lo, q.lo);
    u.loOpen = (p.lo > u.lo || p.loOpen) && (q.lo > u.lo || q.loOpen);
    u.hi = std::max(p.hi, q.hi);
    u.hiOpen = (p.hi < u.hi || p.hiOpen) && (q.hi < u.hi || q.hiOpen);
    return u;
}

bool DependsOnName(MathObj obj, MathObj var) {
    bool found = false;
    ForEachObj(obj, [&](MathObj o) { found = found || (IsFreeName(o) && !SameObj(o, var)); });
    return found;
}

// A limit that is a name: F(b) - F(a) holds only where no value the limits may take meets
// a singular point of the integrand or of F (an open end of their range is never reached).
DefiniteValue DecideSymbolic(const Span& span, MathObj lower, MathObj upper) {
    const ValueInterval range = Union(Range(lower), Range(upper));
    for (const CriticalPart& part : span.allParts) {
        if (part.kind != CriticalKind::POLE) {
            continue;
        }
        // Where the points move with another name, no one value of it may decide: the
        // knowledge must keep them off every value the limits may take.
        if (DependsOnName(part.inner.get(), span.var)) {
            if (IsKnownNonZeroOver(part.inner.get(), span.var, range)) {
                continue;
            }
            return Improper();
        }
        const RealFunction h = [&span, &part](double t) -> std::optional<double> {
            const std::optional<Value> v = span.valueOf(part.inner.get(), t);
            return v ? std::optional<double>(v->real()) : std::nullopt;
        };
        const std::optional<std::vector<double>> zeros =
            ZerosOn(h, range.lo, range.hi, MOST_POINTS);
        if (!zeros) {
            return Improper();
        }
        for (const double z : *zeros) {
            const bool atOpenEnd = (range.loOpen && z <= range.lo + Finest(range.lo)) ||
                                   (range.hiOpen && z >= range.hi - Finest(range.hi));
            if (!atOpenEnd) {
                return Improper();
            }
        }
    }
    DefiniteValue plain;
    plain.plain = true;
    return plain;
}

} // namespace

} // namespace qv::improper

namespace qv {

using improper::AllParts;
using improper::CollectNames;
using improper::DecideNumeric;
using improper::DecideOverNames;
using improper::DecideSymbolic;
using improper::LimitPoint;
using improper::PlainDifference;
using improper::Span;

namespace {

// F (borrowed) without the terms of its sum that are a lone name other than the variable,
// as a new object, or null when it has none. Such a term (the constant of integration) cancels
// from F(b) - F(a) whatever its value: deciding the integral over its values is wasted work.
MathObj WithoutLoneNames(MathObj f, MathObj var) {
    if (ObjType(f) != OBJ_SUM) {
        return nullptr;
    }
    const auto lone = [var](MathObj term) {
        return term != nullptr && improper::IsFreeName(term) && !SameObj(term, var);
    };
    bool any = false;
    for (int32_t i = 0; i < SubObjCount(f); ++i) {
        any = any || lone(Child(f, i));
    }
    if (!any) {
        return nullptr;
    }
    OwnedObj rest(DupObj(f));
    for (int32_t i = SubObjCount(rest.get()); i-- > 0;) {
        if (lone(Child(rest.get(), i))) {
            DeleteSubObjs(rest.get(), i, i + 1);
        }
    }
    if (SubObjCount(rest.get()) == 0) {
        return NewZeroObj();
    }
    return UnwrapTrivial(rest.release());
}

} // namespace

namespace {

DefiniteValue Decide(MathObj integrand, MathObj f, MathObj var, MathObj lower, MathObj upper,
                     bool bar) {
    // A constant of integration times a factor free of var cancels from F(b) - F(a) too; taken
    // at each end apart it would stay in the value.
    const OwnedObj withoutAdded(WithoutAddedConstants(f, var));
    if (withoutAdded != nullptr) {
        f = withoutAdded.get();
    }
    const OwnedObj withoutConstants(WithoutLoneNames(f, var));
    if (withoutConstants != nullptr) {
        f = withoutConstants.get();
    }
    Span span;
    span.f = f;
    span.integrand = integrand;
    span.var = var;
    span.exactEndsSuffice = bar;
    std::vector<MathObj> names;
    CollectNames(f, var, names);
    CollectNames(integrand, var, names);
    span.allParts = AllParts(f, integrand, var);
    const std::optional<double> a = LimitPoint(lower);
    const std::optional<double> b = LimitPoint(upper);
    if (!a || !b) {
        return DecideSymbolic(span, lower, upper);
    }
    if (!names.empty()) {
        return DecideOverNames(span, names, *a, *b, lower, upper);
    }
    return DecideNumeric(span, *a, *b, lower, upper);
}

// The integrand a bar of f stands for: f's slope, with its differential; null when f is
// constant.
MathObj SlopeIntegrand(MathObj f, MathObj var) {
    OwnedObj slope(DerivativeWrt(f, var));
    if (slope == nullptr) {
        return nullptr;
    }
    return NewProduct3Obj(slope.release(), SpecialSymbolObj(DIFFERENTIAL_CODE), DupObj(var));
}

} // namespace

DefiniteValue DecideDefinite(MathObj integrand, MathObj f, MathObj var, MathObj lower,
                             MathObj upper) {
    return Decide(integrand, f, var, lower, upper, false);
}

MathObj CheckedDifference(MathObj f, MathObj var, MathObj lower, MathObj upper) {
    // Checked as an integral is: against the numeric integral of f's slope between the limits.
    const OwnedObj integrand(SlopeIntegrand(f, var));
    DefiniteValue decided = Decide(integrand.get(), f, var, lower, upper, true);
    if (decided.improper) {
        return nullptr;
    }
    if (decided.plain) {
        const OwnedObj withoutAdded(WithoutAddedConstants(f, var));
        return PlainDifference(withoutAdded != nullptr ? withoutAdded.get() : f, var, lower, upper);
    }
    return decided.value.release();
}

MathObj ImproperIntegralOfBar(MathObj f, MathObj var, MathObj lower, MathObj upper) {
    OwnedObj integrand(SlopeIntegrand(f, var));
    if (integrand == nullptr) {
        return nullptr;
    }
    OwnedObj integral(NewNaryObj(OBJ_INTEGRAL, 3));
    SetSubObj(integral.get(), 0, integrand.release());
    SetSubObj(integral.get(), 1, DupObj(lower));
    SetSubObj(integral.get(), 2, DupObj(upper));
    return integral.release();
}

bool BarIntegralHasValue(MathObj f, MathObj var, MathObj lower, MathObj upper) {
    const OwnedObj integral(ImproperIntegralOfBar(f, var, lower, upper));
    if (integral == nullptr) {
        return false;
    }
    const ScopedValue<int64_t> budget(_integrandEvaluationBudget, improper::CHECK_EVALUATIONS);
    const std::optional<NumericScalar> v = TryCalculatedScalar(integral.get());
    return v && std::isfinite(v->re) && std::isfinite(v->im);
}

void ReportImproperIntegral(MathObj obj) {
    CommandRecord& said = ThisCommand();
    if (said.improperReported != nullptr && DeclsDisposedCount() != said.improperDecls) {
        ForgetImproperReported();
    }
    // The integration says nothing more of it: the command's own integral message would be
    // the wrong reason.
    said.cantIntegrateReported = true;
    if (said.improperReported != nullptr && EquivObj(obj, said.improperReported)) {
        return;
    }
    (void)ReportErrorObj(ImproperIntegralError, obj);
    ForgetImproperReported();
    said.improperReported = DupObj(obj);
    said.improperDecls = DeclsDisposedCount();
}

} // namespace qv

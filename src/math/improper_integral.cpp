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
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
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

namespace qv {

namespace {

using Value = std::complex<double>;

constexpr double INF = std::numeric_limits<double>::infinity();
// Singular points beyond this many between the limits (tan over a long span, or over an
// infinite one) leave the integral.
constexpr size_t MOST_POINTS = 64;
// Halving the distance to a point stops at this width relative to the point.
constexpr double FINEST_WIDTH = 1e-12;
// Over this many halvings the change of a converging function shrinks at least by
// SHRINK_FACTOR (a jump does not shrink, a pole grows).
constexpr size_t SHRINK_SPAN = 20;
constexpr double SHRINK_FACTOR = 0.25;
// Doublings of the distance towards an infinite end: far enough for a tail such as 1/x to
// settle, not so far that sin and cos lose their digits (and seem to settle).
constexpr int32_t DOUBLINGS = 40;
// A change this small relative to the value counts as none.
constexpr double FLAT = 1e-9;
// How near a point a singular part counts as vanishing there.
constexpr double AT_POINT = 1e-10;
// A piece's numeric integral and F's difference over it agree within this (relative).
constexpr double AGREE = 1e-6;
// Where a piece's numeric integral does not settle (an integrable singular end, x^(-99/100)
// at 0), F is checked on the piece without this fraction of it at each end.
constexpr double INNER_MARGIN = 1e-3;
// Trial values for names other than the variable: those of the value check.
constexpr double TRIAL_BASE = 0.613;
constexpr double TRIAL_STEP = 0.379;

// A remembered copy of the last improper integral reported, as the integration keeps the
// last integrand it could not integrate: a plain handle, forgotten once any declaration its
// variables may name has been freed.
MathObj lastImproper = nullptr;
uint64_t lastImproperDecls = 0;
// Results the manipulation driver had compared then: the repeated simplification of one
// command reports once, the next command (which compares its result first) again.
int64_t lastImproperCompared = -1;

// Whether obj is a name the trial values stand for: a variable or constant of the notebook,
// or a subscripted one (the constants of integration are c_100, c_101 ...).
bool IsFreeName(MathObj obj) {
    if (ObjType(obj) == OBJ_SUBSCRIPT) {
        MathObj base = Child(obj, 0);
        return base != nullptr && IsFreeName(base);
    }
    return ObjType(obj) == OBJ_VAR && SymbolCodeOf(obj) == 0 && GetClass(obj) <= CLASS_VARIABLE;
}

// The free names of obj other than var, each once with a trial value.
void CollectTrials(MathObj obj, MathObj var, std::vector<std::pair<MathObj, double>>& trials) {
    if (obj == nullptr) {
        return;
    }
    if (IsFreeName(obj)) {
        if (!SameObj(obj, var) &&
            std::none_of(trials.begin(), trials.end(),
                         [obj](const auto& seen) { return SameObj(seen.first, obj); })) {
            trials.emplace_back(obj, TRIAL_BASE + TRIAL_STEP * static_cast<double>(trials.size()));
        }
        return;
    }
    for (int32_t i = FirstSubObjIndex(obj); i < SubObjCount(obj); ++i) {
        CollectTrials(Child(obj, i), var, trials);
    }
}

// The integral being decided: F, the integrand (or null), the variable, the trial values of
// the other names and the singular parts of both.
struct Span {
    MathObj f = nullptr;
    MathObj integrand = nullptr;
    MathObj var = nullptr;
    std::vector<std::pair<MathObj, double>> trials;
    std::vector<CriticalPart> allParts;

    // expr with the trial values in place of the other names, as a new object.
    [[nodiscard]] MathObj WithTrials(MathObj expr) const {
        OwnedObj copy(DupObj(expr));
        for (const auto& [name, value] : trials) {
            const OwnedObj trial(NewRealObj(value));
            copy.reset(ReplaceAllObj(copy.release(), name, trial.get()));
        }
        return copy.release();
    }

    // expr at t, or nothing where it has no finite value.
    [[nodiscard]] std::optional<Value> valueOf(MathObj expr, double t) const {
        OwnedObj copy(DupObj(expr));
        const OwnedObj number(NewRealObj(t));
        copy.reset(ReplaceAllObj(copy.release(), var, number.get()));
        copy.reset(WithTrials(copy.get()));
        return ValueOfConstant(copy.get());
    }

    [[nodiscard]] static std::optional<Value> ValueOfConstant(MathObj obj) {
        if (obj == nullptr || HasPlaceholder(obj)) {
            return std::nullopt;
        }
        const std::optional<NumericScalar> v = TryNumericScalar(obj);
        if (!v || !std::isfinite(v->re) || !std::isfinite(v->im)) {
            return std::nullopt;
        }
        return Value(v->re, v->im);
    }

    // Whether the part's inner expression vanishes at t (or has no value there): nearly 0
    // beside its size a little way off.
    [[nodiscard]] bool Vanishes(const CriticalPart& part, double t) const {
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
};

bool DependsOn(MathObj obj, MathObj var) {
    bool found = false;
    ForEachObj(obj, [&](MathObj o) { found = found || SameObj(o, var); });
    return found;
}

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

double Finest(double t) {
    return FINEST_WIDTH * std::max(1.0, std::fabs(t));
}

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

// The value of F (or a term of it) at a point, from one side.
struct Side {
    OwnedObj exact; // new, unsimplified
    Value numeric;  // with the trial values
    bool plain = false;
};

// Whether expr, once simplified, still holds an infinity.
bool HoldsInfinity(MathObj expr) {
    const OwnedObj simplified(Simplify(DupObj(expr)));
    bool found = false;
    ForEachObj(simplified.get(), [&found](MathObj o) { found = found || IsInfinitySymbol(o); });
    return found;
}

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
            return found;
        }
    }
    const std::optional<OneSided> limit = LimitAt(span, term, c, side, width);
    if (!limit) {
        return std::nullopt;
    }
    if (std::abs(limit->value) <= limit->error + FLAT) {
        Side zero;
        zero.exact.reset(NewZeroObj());
        return zero;
    }
    return ExactLimit(span, term, c, point, side, *limit);
}

// F at c from `side`: as it stands where F has a value there and no pole meets c, otherwise
// term by term.
std::optional<Side> SideValue(const Span& span, double c, MathObj point, int side, double width) {
    std::optional<Side> whole = TermSide(span, span.f, c, point, side, width);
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

// The singular points of the integrand and of F strictly between lo and hi, with lo and hi;
// nothing when there are too many to take.
std::optional<std::vector<double>> CutPoints(const Span& span, double lo, double hi) {
    std::vector<double> cuts{lo, hi};
    for (const CriticalPart& part : span.allParts) {
        const RealFunction h = [&span, &part](double t) -> std::optional<double> {
            const std::optional<Value> v = span.valueOf(part.inner.get(), t);
            if (!v || std::fabs(v->imag()) > FLAT * (1 + std::fabs(v->real()))) {
                return std::nullopt;
            }
            return v->real();
        };
        const std::optional<std::vector<double>> zeros = ZerosOn(h, lo, hi, MOST_POINTS);
        if (!zeros) {
            return std::nullopt;
        }
        for (const double z : *zeros) {
            const double margin = 1e-12 * std::max(1.0, std::fabs(z));
            if (z > lo + margin && z < hi - margin) {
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
    if (cuts.size() < 2 || cuts.size() > MOST_POINTS) {
        return std::nullopt;
    }
    return cuts;
}

// The program's own numeric integral of the integrand over [l, r], or nothing where it does
// not settle.
std::optional<Value> Quadrature(const Span& span, double l, double r) {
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

bool Agree(Value q, Value d) {
    return std::abs(q - d) <= AGREE * (1 + std::abs(q) + std::abs(d));
}

// Whether F's change over the piece [l, r] (from fl to fr) is the integrand's numeric
// integral there; where that does not settle, F is checked on the piece without its ends.
bool PieceAgrees(const Span& span, double l, double r, Value fl, Value fr) {
    if (const std::optional<Value> q = Quadrature(span, l, r)) {
        return Agree(*q, fr - fl);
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
    return inner && f1 && f2 && Agree(*inner, *f2 - *f1);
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

MathObj PlainDifference(MathObj f, MathObj var, MathObj lower, MathObj upper) {
    OwnedObj atUpper(ReplaceAllObj(DupObj(f), var, upper));
    OwnedObj atLower(ReplaceAllObj(DupObj(f), var, lower));
    return BuildNode(NewDiffObj, std::move(atUpper), std::move(atLower));
}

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

DefiniteValue Improper() {
    DefiniteValue result;
    result.improper = true;
    return result;
}

DefiniteValue DecideNumeric(const Span& span, double a, double b, MathObj lower, MathObj upper) {
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    DefiniteValue plain;
    plain.plain = true;
    if (!(hi > lo) || !HasValues(span, lo, hi)) {
        return plain;
    }
    const std::optional<std::vector<double>> cuts = CutPoints(span, lo, hi);
    PointValues values;
    const bool ascending = a < b;
    if (!cuts ||
        !TakeSides(span, *cuts, ascending ? lower : upper, ascending ? upper : lower, values)) {
        return Improper();
    }
    for (size_t i = 0; span.integrand != nullptr && i + 1 < cuts->size(); ++i) {
        if (!PieceAgrees(span, (*cuts)[i], (*cuts)[i + 1], values.above[i], values.below[i + 1])) {
            return Improper();
        }
    }
    return Compose(values, ascending);
}

// How far a limit may range: its value, the bounds known of a name, or every real.
std::pair<double, double> Range(MathObj limit) {
    if (const std::optional<double> v = LimitPoint(limit)) {
        return {*v, *v};
    }
    if (limit == nullptr || !IsVarObj(limit)) {
        return {-INF, INF};
    }
    const VarBounds bounds = GetVarBounds(limit);
    const std::optional<double> lo =
        bounds.lower != nullptr ? LimitPoint(bounds.lower) : std::nullopt;
    const std::optional<double> hi =
        bounds.upper != nullptr ? LimitPoint(bounds.upper) : std::nullopt;
    return {lo.value_or(-INF), hi.value_or(INF)};
}

// A limit that is a name: F(b) - F(a) holds only where no value the limits may take meets
// a singular point of the integrand or of F.
DefiniteValue DecideSymbolic(const Span& span, MathObj lower, MathObj upper) {
    const auto [a1, a2] = Range(lower);
    const auto [b1, b2] = Range(upper);
    const double lo = std::min(a1, b1);
    const double hi = std::max(a2, b2);
    for (const CriticalPart& part : span.allParts) {
        if (part.kind != CriticalKind::POLE) {
            continue;
        }
        const RealFunction h = [&span, &part](double t) -> std::optional<double> {
            const std::optional<Value> v = span.valueOf(part.inner.get(), t);
            return v ? std::optional<double>(v->real()) : std::nullopt;
        };
        const std::optional<std::vector<double>> zeros = ZerosOn(h, lo, hi, MOST_POINTS);
        if (!zeros || !zeros->empty()) {
            return Improper();
        }
    }
    DefiniteValue plain;
    plain.plain = true;
    return plain;
}

} // namespace

DefiniteValue DecideDefinite(MathObj integrand, MathObj f, MathObj var, MathObj lower,
                             MathObj upper) {
    Span span;
    span.f = f;
    span.integrand = integrand;
    span.var = var;
    CollectTrials(f, var, span.trials);
    CollectTrials(integrand, var, span.trials);
    span.allParts = CriticalParts(f, var);
    if (integrand != nullptr) {
        std::vector<CriticalPart> more = CriticalParts(integrand, var);
        std::move(more.begin(), more.end(), std::back_inserter(span.allParts));
    }
    const std::optional<double> a = LimitPoint(lower);
    const std::optional<double> b = LimitPoint(upper);
    if (!a || !b) {
        return DecideSymbolic(span, lower, upper);
    }
    return DecideNumeric(span, *a, *b, lower, upper);
}

MathObj CheckedDifference(MathObj f, MathObj var, MathObj lower, MathObj upper) {
    DefiniteValue decided = DecideDefinite(nullptr, f, var, lower, upper);
    if (decided.improper) {
        return nullptr;
    }
    if (decided.plain) {
        return PlainDifference(f, var, lower, upper);
    }
    return decided.value.release();
}

MathObj ImproperIntegralOfBar(MathObj f, MathObj var, MathObj lower, MathObj upper) {
    OwnedObj slope(DerivativeWrt(f, var));
    if (slope == nullptr) {
        return nullptr;
    }
    OwnedObj integral(NewNaryObj(OBJ_INTEGRAL, 3));
    SetSubObj(integral.get(), 0,
              NewProduct3Obj(slope.release(), SpecialSymbolObj(DIFFERENTIAL_CODE), DupObj(var)));
    SetSubObj(integral.get(), 1, DupObj(lower));
    SetSubObj(integral.get(), 2, DupObj(upper));
    return integral.release();
}

void ForgetImproperIntegral() noexcept {
    DisposeObj(std::exchange(lastImproper, nullptr));
}

void ReportImproperIntegral(MathObj obj) {
    if (lastImproper != nullptr && DeclsDisposedCount() != lastImproperDecls) {
        ForgetImproperIntegral();
    }
    // The integration says nothing more of it: the command's own integral message would be
    // the wrong reason.
    _cantIntegrateReported = true;
    const int64_t compared = ManipTallySoFar().compared;
    if (lastImproper != nullptr && compared == lastImproperCompared &&
        EquivObj(obj, lastImproper)) {
        return;
    }
    (void)ReportErrorObj(ImproperIntegralError, obj);
    ForgetImproperIntegral();
    lastImproper = DupObj(obj);
    lastImproperDecls = DeclsDisposedCount();
    lastImproperCompared = compared;
}

} // namespace qv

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
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/integration.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/parameter_boundaries.h"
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

namespace qv {

namespace {

using Value = std::complex<double>;

constexpr double INF = std::numeric_limits<double>::infinity();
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
// A change this small relative to the value counts as none.
constexpr double FLAT = 1e-9;
// How near a point a singular part counts as vanishing there.
constexpr double AT_POINT = 1e-10;
// A piece's numeric integral and F's difference over it agree within this (relative).
constexpr double AGREE = 1e-6;
// Where a piece's numeric integral does not settle (an integrable singular end, x^(-99/100)
// at 0), F is checked on the piece without this fraction of it at each end.
constexpr double INNER_MARGIN = 1e-3;
// The integrand evaluations one numeric check of a piece may make.
constexpr int64_t CHECK_EVALUATIONS = 20'000;
// Where between the ends of a stretch of a name's values the integral is tried: two points,
// so that no single value decides.
constexpr double FIRST_TRY = 0.381;
constexpr double SECOND_TRY = 0.713;
// Values of a name at which the integral may change beyond this many leave it.
constexpr size_t MOST_STRETCHES = 25;
// A name whose boundary values never end (tan(y x) diverges from |y| = pi/2 on) is followed
// over this window only, and the answer says so in its condition.
constexpr double WINDOW = 8;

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

// The integral being decided: F, the integrand (or null), the variable, the trial values of
// the other names and the singular parts of both.
struct Span {
    MathObj f = nullptr;
    MathObj integrand = nullptr;
    MathObj var = nullptr;
    std::vector<std::pair<MathObj, double>> trials;
    std::vector<CriticalPart> allParts;
    // Names are about: an antiderivative without values at a trial value decides nothing.
    bool withNames = false;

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
        if (!PieceAgrees(span, (*cuts)[i], (*cuts)[i + 1], values.above[i], values.below[i + 1])) {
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
        // Where the points move with another name, no one value of it may decide.
        if (DependsOnName(part.inner.get(), span.var)) {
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

// A stretch of the values of the name the integral's singular points move with: one value
// (lo == hi) or the open span between two, and what the integral comes to over it.
struct Stretch {
    double lo = -INF;
    double hi = INF;
    bool converges = false;
    OwnedObj value;                                             // exact, holding the names
    std::vector<std::vector<std::pair<MathObj, double>>> tried; // the names' values tried
    std::vector<Value> numeric;                                 // the value at each of them
};

// What the integral comes to with the names at `trials`: its exact value and that value's
// number there, or nothing where it diverges or cannot be decided.
std::optional<std::pair<OwnedObj, Value>>
TryAt(const Span& base, const std::vector<std::pair<MathObj, double>>& trials, double a, double b,
      MathObj lower, MathObj upper) {
    Span span;
    span.f = base.f;
    span.integrand = base.integrand;
    span.var = base.var;
    span.trials = trials;
    span.withNames = true;
    span.allParts = CriticalParts(base.f, base.var);
    if (base.integrand != nullptr) {
        std::vector<CriticalPart> more = CriticalParts(base.integrand, base.var);
        std::move(more.begin(), more.end(), std::back_inserter(span.allParts));
    }
    DefiniteValue decided = DecideNumeric(span, a, b, lower, upper);
    if (decided.improper) {
        return std::nullopt;
    }
    OwnedObj value(decided.plain ? PlainDifference(span.f, span.var, lower, upper)
                                 : decided.value.release());
    Value numeric;
    if (!ConstantValue(span, value.get(), numeric)) {
        return std::nullopt;
    }
    return std::make_pair(std::move(value), numeric);
}

// Whether value, with the names at `trials`, is `expected`.
bool ValueAgrees(const Span& base, MathObj value,
                 const std::vector<std::pair<MathObj, double>>& trials, Value expected) {
    Span span;
    span.var = base.var;
    span.trials = trials;
    Value numeric;
    return ConstantValue(span, value, numeric) && Agree(numeric, expected);
}

// The names' values tried in a stretch: the moving name at two points of it (at its one
// value for a point), the others each at two points of the range the knowledge gives them.
std::vector<std::vector<std::pair<MathObj, double>>>
TrialsOf(const Stretch& stretch, MathObj moving, const std::vector<MathObj>& names) {
    std::vector<std::vector<std::pair<MathObj, double>>> sets;
    for (const double s : {FIRST_TRY, SECOND_TRY}) {
        std::vector<std::pair<MathObj, double>> set;
        for (MathObj name : names) {
            if (moving != nullptr && SameObj(name, moving)) {
                set.emplace_back(name, stretch.lo == stretch.hi
                                           ? stretch.lo
                                           : PointAlong(stretch.lo, stretch.hi, s));
            } else {
                const ValueInterval r = Range(name);
                set.emplace_back(name, r.lo == r.hi ? r.lo : PointAlong(r.lo, r.hi, s));
            }
        }
        sets.push_back(std::move(set));
    }
    // A single value of the one name there is: tried once.
    if (std::equal(sets[0].begin(), sets[0].end(), sets[1].begin(),
                   [](const auto& u, const auto& v) { return u.second == v.second; })) {
        sets.pop_back();
    }
    return sets;
}

// Decides the integral over a stretch: it converges there when it does at every value tried,
// to values one exact form gives.
void DecideStretch(const Span& span, Stretch& stretch, MathObj moving,
                   const std::vector<MathObj>& names, double a, double b, MathObj lower,
                   MathObj upper) {
    stretch.tried = TrialsOf(stretch, moving, names);
    for (const auto& trials : stretch.tried) {
        std::optional<std::pair<OwnedObj, Value>> at = TryAt(span, trials, a, b, lower, upper);
        if (!at) {
            return;
        }
        if (stretch.value == nullptr) {
            stretch.value = std::move(at->first);
        } else if (!ValueAgrees(span, stretch.value.get(), trials, at->second)) {
            return;
        }
        stretch.numeric.push_back(at->second);
    }
    stretch.converges = true;
}

// boundary as a real function of name, or nothing where it has no real value.
RealFunction BoundaryFunction(MathObj name, MathObj boundary) {
    return [name, boundary](double t) -> std::optional<double> {
        Span at;
        at.var = name;
        const std::optional<Value> v = at.valueOf(boundary, t);
        if (!v || std::fabs(v->imag()) > FLAT * (1 + std::fabs(v->real()))) {
            return std::nullopt;
        }
        return v->real();
    };
}

// Whether h is 0 at every value tried: such a boundary moves nothing.
bool VanishesEverywhere(const RealFunction& h, const ValueInterval& range) {
    for (const double s : {0.17, FIRST_TRY, SECOND_TRY}) {
        const std::optional<double> v = h(PointAlong(range.lo, range.hi, s));
        if (!v || *v != 0) {
            return false;
        }
    }
    return true;
}

// The values of `name` at which some boundary expression vanishes, inside its range: sorted,
// within the window when they never end. Nothing when they cannot be found.
std::optional<std::vector<double>> BoundaryValues(MathObj name,
                                                  const std::vector<OwnedObj>& boundaries,
                                                  ValueInterval& range, bool& windowed) {
    std::vector<double> all;
    bool tooMany = false;
    for (const OwnedObj& boundary : boundaries) {
        const RealFunction h = BoundaryFunction(name, boundary.get());
        if (VanishesEverywhere(h, range)) {
            continue;
        }
        const std::optional<std::vector<double>> zeros =
            ZerosOn(h, range.lo, range.hi, MOST_STRETCHES);
        tooMany = tooMany || !zeros;
        if (zeros) {
            all.insert(all.end(), zeros->begin(), zeros->end());
        }
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end(),
                          [](double u, double v) { return std::fabs(u - v) <= Finest(u); }),
              all.end());
    std::erase_if(all, [&](double z) { return !(z > range.lo && z < range.hi); });
    if (!tooMany && all.size() <= MOST_STRETCHES / 2) {
        return all;
    }
    const ValueInterval window{std::max(range.lo, -WINDOW), std::min(range.hi, WINDOW),
                               range.loOpen, range.hiOpen};
    if (windowed || !(window.lo < window.hi)) {
        return std::nullopt;
    }
    windowed = true;
    range = window;
    return BoundaryValues(name, boundaries, range, windowed);
}

// The stretches the boundary values cut the range into, the values themselves among them, and
// the range's closed finite ends.
std::vector<Stretch> CutRange(const ValueInterval& range, const std::vector<double>& values,
                              bool windowed) {
    std::vector<Stretch> stretches;
    const auto point = [&stretches](double c) {
        Stretch s;
        s.lo = s.hi = c;
        stretches.push_back(std::move(s));
    };
    if (!windowed && !range.loOpen && std::isfinite(range.lo)) {
        point(range.lo);
    }
    double from = range.lo;
    for (const double c : values) {
        Stretch s;
        s.lo = from;
        s.hi = c;
        stretches.push_back(std::move(s));
        point(c);
        from = c;
    }
    Stretch last;
    last.lo = from;
    last.hi = range.hi;
    stretches.push_back(std::move(last));
    if (!windowed && !range.hiOpen && std::isfinite(range.hi)) {
        point(range.hi);
    }
    return stretches;
}

// The fraction p/q nearest c with q at most MOST_DENOMINATOR, by its continued fraction, when
// it meets c to the last digits (a boundary such as -(2.34^2 - 2.34)/2 = -7839/5000); null
// otherwise.
MathObj NearFraction(double c) {
    constexpr double MOST_DENOMINATOR = 1e5;
    double rest = std::fabs(c);
    double p0 = 1;
    double q0 = 0;
    double p1 = std::floor(rest);
    double q1 = 1;
    for (int32_t i = 0; i < 40 && q1 <= MOST_DENOMINATOR; ++i) {
        if (std::fabs(p1 / q1 - std::fabs(c)) <= 1e-14 * std::max(1.0, std::fabs(c))) {
            if (p1 > INT32_MAX) {
                return nullptr;
            }
            MathObj fraction = q1 == 1 ? NewIntObj(static_cast<int32_t>(p1))
                                       : NewQuotientObj(NewIntObj(static_cast<int32_t>(p1)),
                                                        NewIntObj(static_cast<int32_t>(q1)));
            return c < 0 ? NewNegObj(fraction) : fraction;
        }
        rest = 1 / (rest - std::floor(rest));
        if (!std::isfinite(rest)) {
            return nullptr;
        }
        const double a = std::floor(rest);
        const double p2 = a * p1 + p0;
        const double q2 = a * q1 + q0;
        p0 = p1;
        q0 = q1;
        p1 = p2;
        q1 = q2;
    }
    return nullptr;
}

// name R at (exact), or null when at has no exact form.
MathObj Bound(MathObj name, char relation, double at) {
    OwnedObj exact(ExactPoint(at));
    if (exact == nullptr) {
        exact.reset(NearFraction(at));
    }
    if (exact == nullptr) {
        return nullptr;
    }
    return NewBinaryObj(relation, DupObj(name), exact.release());
}

// The condition of the stretches first..last, an end the knowledge already gives unsaid (null
// when both are); false when an end has no exact form.
bool ConditionOf(const std::vector<Stretch>& s, size_t first, size_t last, MathObj name,
                 const ValueInterval& range, bool windowed, OwnedObj& condition) {
    const double lo = s[first].lo;
    const double hi = s[last].hi;
    const bool loClosed = s[first].lo == s[first].hi;
    const bool hiClosed = s[last].lo == s[last].hi;
    OwnedObj low;
    OwnedObj high;
    if (windowed || lo != range.lo || loClosed == range.loOpen) {
        low.reset(Bound(name, loClosed ? OBJ_GREATER_EQUAL : OBJ_GREATER, lo));
        if (low == nullptr) {
            return false;
        }
    }
    if (windowed || hi != range.hi || hiClosed == range.hiOpen) {
        high.reset(Bound(name, hiClosed ? OBJ_LESS_EQUAL : OBJ_LESS, hi));
        if (high == nullptr) {
            return false;
        }
    }
    if (low != nullptr && high != nullptr) {
        condition.reset(BuildNode(NewProductObj, std::move(low), std::move(high)));
    } else {
        condition = low != nullptr ? std::move(low) : std::move(high);
    }
    return true;
}

// Runs of neighbouring stretches where the integral converges to one exact form.
std::vector<std::pair<size_t, size_t>> Runs(const Span& span, const std::vector<Stretch>& s) {
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < s.size(); ++i) {
        if (!s[i].converges) {
            continue;
        }
        size_t j = i;
        while (j + 1 < s.size() && s[j + 1].converges) {
            const Stretch& next = s[j + 1];
            bool same = true;
            for (size_t k = 0; k < next.tried.size() && same; ++k) {
                same = ValueAgrees(span, s[i].value.get(), next.tried[k], next.numeric[k]);
            }
            if (!same) {
                break;
            }
            ++j;
        }
        runs.emplace_back(i, j);
        i = j;
    }
    return runs;
}

// The value over every run, each under its condition: one value when a run covers the whole
// range; the integral left when none converges or a condition cannot be written.
DefiniteValue Gather(const Span& span, std::vector<Stretch>& s, MathObj name,
                     const ValueInterval& range, bool windowed) {
    const std::vector<std::pair<size_t, size_t>> runs = Runs(span, s);
    if (runs.empty()) {
        return Improper();
    }
    OwnedObj rows(NewMatrixObj(static_cast<int32_t>(runs.size()), 2));
    for (size_t r = 0; r < runs.size(); ++r) {
        OwnedObj condition;
        if (!ConditionOf(s, runs[r].first, runs[r].second, name, range, windowed, condition)) {
            return Improper();
        }
        if (condition == nullptr) {
            DefiniteValue whole;
            whole.value = std::move(s[runs[r].first].value);
            return whole;
        }
        SetSubObj(rows.get(), static_cast<int32_t>(2 * r), s[runs[r].first].value.release());
        SetSubObj(rows.get(), static_cast<int32_t>(2 * r + 1), condition.release());
    }
    DefiniteValue split;
    split.value.reset(NewUnaryObj(OBJ_PIECEWISE, rows.release()));
    return split;
}

// The names a boundary expression holds (each once).
std::vector<MathObj> NamesIn(const std::vector<OwnedObj>& boundaries, MathObj var) {
    std::vector<MathObj> names;
    for (const OwnedObj& boundary : boundaries) {
        CollectNames(boundary.get(), var, names);
    }
    return names;
}

// A definite integral whose integrand holds other names: decided over every value the
// knowledge gives them, stretch by stretch of the one name its singular points move with.
DefiniteValue DecideOverNames(const Span& span, const std::vector<MathObj>& names, double a,
                              double b, MathObj lower, MathObj upper) {
    std::vector<MathObj> exprs{span.f};
    if (span.integrand != nullptr) {
        exprs.push_back(span.integrand);
    }
    const std::optional<std::vector<OwnedObj>> boundaries = ParameterBoundaries(
        exprs, span.allParts, span.var, lower, upper, [](MathObj o) { return IsFreeName(o); });
    if (!boundaries) {
        return Improper();
    }
    const std::vector<MathObj> moving = NamesIn(*boundaries, span.var);
    if (moving.size() > 1) {
        return Improper();
    }
    MathObj name = moving.empty() ? nullptr : moving.front();
    ValueInterval range = name != nullptr ? Range(name) : ValueInterval{};
    bool windowed = false;
    std::vector<double> values;
    if (name != nullptr) {
        std::optional<std::vector<double>> found =
            BoundaryValues(name, *boundaries, range, windowed);
        if (!found) {
            return Improper();
        }
        values = std::move(*found);
    }
    std::vector<Stretch> stretches = CutRange(range, values, windowed);
    for (Stretch& stretch : stretches) {
        DecideStretch(span, stretch, name, names, a, b, lower, upper);
    }
    if (name == nullptr) {
        // Nothing moves: the integral converges for every value or is left.
        if (!stretches.front().converges) {
            return Improper();
        }
        DefiniteValue whole;
        whole.value = std::move(stretches.front().value);
        return whole;
    }
    return Gather(span, stretches, name, range, windowed);
}

} // namespace

DefiniteValue DecideDefinite(MathObj integrand, MathObj f, MathObj var, MathObj lower,
                             MathObj upper) {
    Span span;
    span.f = f;
    span.integrand = integrand;
    span.var = var;
    std::vector<MathObj> names;
    CollectNames(f, var, names);
    CollectNames(integrand, var, names);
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
    if (!names.empty()) {
        return DecideOverNames(span, names, *a, *b, lower, upper);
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

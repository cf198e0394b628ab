// The decision of a definite integral over every value the knowledge admits for its other
// names: the values of the one name its singular points move with at which the integral may
// change cut that name's range into stretches, the integral is decided at trial values inside
// each, and neighbouring stretches with one exact value are joined under one condition.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "math/equiv.h"
#include "math/integral_span.h"
#include "math/numbers.h"
#include "math/parameter_boundaries.h"
#include "math/singular_points.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_range.h"

namespace qv::improper {

namespace {

// Where between the ends of a stretch of a name's values the integral is tried: two points,
// so that no single value decides.
constexpr double FIRST_TRY = 0.381;
constexpr double SECOND_TRY = 0.713;
// Values of a name at which the integral may change beyond this many leave it.
constexpr size_t MOST_STRETCHES = 25;
// A name whose boundary values never end (tan(y x) diverges from |y| = pi/2 on) is followed
// over this window only, and the answer says so in its condition.
constexpr double WINDOW = 8;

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
    span.exactEndsSuffice = base.exactEndsSuffice;
    span.allParts = AllParts(base.f, base.integrand, base.var);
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

// The singular parts of the integrand and of F that may move with the names: those whose
// inner expression the knowledge keeps from 0 over the whole interval, whatever values the
// names take (a > 2 keeps a + cos x from 0 on [0, pi/2]), have no point there to follow.
std::vector<CriticalPart> MovingParts(const Span& span, double a, double b) {
    std::vector<CriticalPart> parts = AllParts(span.f, span.integrand, span.var);
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    const ValueInterval over{lo, hi, std::isinf(lo), std::isinf(hi)};
    std::erase_if(parts, [&](const CriticalPart& part) {
        return IsKnownNonZeroOver(part.inner.get(), span.var, over);
    });
    return parts;
}

// The names a boundary expression holds (each once).
std::vector<MathObj> NamesIn(const std::vector<OwnedObj>& boundaries, MathObj var) {
    std::vector<MathObj> names;
    for (const OwnedObj& boundary : boundaries) {
        CollectNames(boundary.get(), var, names);
    }
    return names;
}

} // namespace

// A definite integral whose integrand holds other names: decided over every value the
// knowledge gives them, stretch by stretch of the one name its singular points move with.
DefiniteValue DecideOverNames(const Span& span, const std::vector<MathObj>& names, double a,
                              double b, MathObj lower, MathObj upper) {
    std::vector<MathObj> exprs{span.f};
    if (span.integrand != nullptr) {
        exprs.push_back(span.integrand);
    }
    const std::optional<std::vector<OwnedObj>> boundaries =
        ParameterBoundaries(exprs, MovingParts(span, a, b), span.var, lower, upper,
                            [](MathObj o) { return IsFreeName(o); });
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

} // namespace qv::improper

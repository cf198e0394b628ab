#include "math/improper_integral.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "base/error_codes.h"
#include "math/declarations.h"
#include "math/equiv.h"
#include "math/error_obj.h"
#include "math/integration.h"
#include "math/manip_driver.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/placeholder.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "math/value_class.h"

namespace qv {

namespace {

using Value = std::complex<double>;

// Points of the first scan: a pole or a jump shows as a step between neighbours far larger
// than the steps beside it, or among the largest steps of all.
constexpr int32_t SCAN_STEPS = 96;
// Steps taken apart by halving: the largest ones, and at most this many in all.
constexpr size_t LARGEST_STEPS = 6;
constexpr size_t MOST_STEPS = 24;
// A step this many times larger than both its neighbours is looked at.
constexpr double STEP_RATIO = 3;
// Halving stops at this width relative to the point (about 40 halvings of a scan step).
constexpr double FINEST_WIDTH = 1e-12;
// Over this many halvings the change of a continuous function shrinks at least by
// SHRINK_FACTOR (x^(1/3) shrinks by 0.01, a jump not at all, a pole grows).
constexpr size_t SHRINK_SPAN = 20;
constexpr double SHRINK_FACTOR = 0.25;
// A change this small relative to the value counts as none.
constexpr double FLAT = 1e-9;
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

struct Antiderivative {
    MathObj f;
    MathObj var;
    std::vector<std::pair<MathObj, double>> trials;

    // F at t, or nothing where it has no finite value.
    [[nodiscard]] std::optional<Value> at(double t) const { return valueOf(f, t); }

    [[nodiscard]] std::optional<Value> valueOf(MathObj expr, double t) const {
        OwnedObj copy(DupObj(expr));
        const OwnedObj number(NewRealObj(t));
        copy.reset(ReplaceAllObj(copy.release(), var, number.get()));
        for (const auto& [name, value] : trials) {
            const OwnedObj trial(NewRealObj(value));
            copy.reset(ReplaceAllObj(copy.release(), name, trial.get()));
        }
        const std::optional<NumericScalar> v = TryNumericScalar(copy.get());
        if (!v || !std::isfinite(v->re) || !std::isfinite(v->im)) {
            return std::nullopt;
        }
        return Value(v->re, v->im);
    }
};

// Whether obj is a name the trial values stand for: a variable or constant of the notebook,
// or a subscripted one (the constants of integration are c_100, c_101 ...).
bool IsFreeName(MathObj obj) {
    if (ObjType(obj) == OBJ_SUBSCRIPT) {
        MathObj base = Child(obj, 0);
        return base != nullptr && IsFreeName(base);
    }
    return ObjType(obj) == OBJ_VAR && SymbolCodeOf(obj) == 0 && GetClass(obj) <= CLASS_VARIABLE;
}

// The free names of f other than var, each once with a trial value.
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

std::vector<std::pair<MathObj, double>> TrialValues(MathObj f, MathObj var) {
    std::vector<std::pair<MathObj, double>> trials;
    CollectTrials(f, var, trials);
    return trials;
}

// The real value of a limit, or nothing.
std::optional<double> RealValue(MathObj obj) {
    if (obj == nullptr || HasPlaceholder(obj)) {
        return std::nullopt;
    }
    const std::optional<NumericScalar> v = TryNumericScalar(obj);
    if (!v || !std::isfinite(v->re) || std::fabs(v->im) > FLAT * (1 + std::fabs(v->re))) {
        return std::nullopt;
    }
    return v->re;
}

double Finest(double t) {
    return FINEST_WIDTH * std::max(1.0, std::fabs(t));
}

// Whether a run of changes, each over half the width of the one before, dies away as it
// does for a continuous function.
bool DiesAway(const std::vector<double>& changes, Value last) {
    if (changes.empty()) {
        return true;
    }
    const double newest = changes.back();
    if (newest <= FLAT * (1 + std::abs(last))) {
        return true;
    }
    return changes.size() > SHRINK_SPAN &&
           newest <= SHRINK_FACTOR * changes[changes.size() - 1 - SHRINK_SPAN];
}

struct OneSided {
    Value value;
    double error = 0;
};

// The limit of F at c from the side `side` (+1 above, -1 below), approached by halving the
// distance from `width`; nothing when F grows without bound, jumps about or has no value
// near c.
std::optional<OneSided> LimitAt(const Antiderivative& F, MathObj expr, double c, int side,
                                double width) {
    std::vector<double> changes;
    std::optional<Value> previous;
    for (double h = width; h >= Finest(c); h /= 2) {
        const std::optional<Value> v = F.valueOf(expr, c + side * h);
        if (!v) {
            return std::nullopt;
        }
        if (previous) {
            changes.push_back(std::abs(*v - *previous));
        }
        previous = v;
    }
    if (!previous || !DiesAway(changes, *previous)) {
        return std::nullopt;
    }
    // What is left of a run shrinking by the ratio r per halving: r / (1 - r) of its last
    // change, taken twice over.
    double error = 0;
    if (changes.size() > SHRINK_SPAN) {
        const double older = changes[changes.size() - 1 - SHRINK_SPAN];
        const double ratio =
            older > 0 ? std::min(0.95, std::pow(changes.back() / older, 1.0 / SHRINK_SPAN)) : 0;
        error = 2 * changes.back() * ratio / (1 - ratio);
    }
    return OneSided{*previous, error};
}

// A point inside where F has no value: both one-sided limits exist and agree.
bool BridgedAt(const Antiderivative& F, double c, double width) {
    const std::optional<OneSided> below = LimitAt(F, F.f, c, -1, width);
    const std::optional<OneSided> above = LimitAt(F, F.f, c, 1, width);
    if (!below || !above) {
        return false;
    }
    const double scale = 1 + std::abs(below->value) + std::abs(above->value);
    return std::abs(below->value - above->value) <= below->error + above->error + 1e-7 * scale;
}

// What halving [l, r] found: settled when it met a point with no value (F is continuous
// there when both one-sided limits agree), otherwise a measure of each kept half and F's
// value at the left end of the last one.
struct Halving {
    std::optional<bool> settled;
    std::vector<double> measures;
    Value fl;
};

// Halves [l, r] until it is as narrow as doubles allow, keeping the left half where
// keepLeft(fl, fm, fr) says so, and measuring each kept half with measure(fl, fr).
template <typename KeepLeft, typename Measure>
Halving Halve(const Antiderivative& F, double l, double r, Value fl, Value fr, KeepLeft keepLeft,
              Measure measure) {
    Halving found;
    while (r - l > Finest(std::max(std::fabs(l), std::fabs(r)))) {
        const double m = l + (r - l) / 2;
        const std::optional<Value> fm = F.at(m);
        if (!fm) {
            found.settled = BridgedAt(F, m, r - l);
            return found;
        }
        if (keepLeft(fl, *fm, fr)) {
            r = m;
            fr = *fm;
        } else {
            l = m;
            fl = *fm;
        }
        found.measures.push_back(measure(fl, fr));
    }
    found.fl = fl;
    return found;
}

// Halves [l, r] towards the larger change: a jump or a pole where F changes sign keeps the
// change from dying away.
bool SteadyChange(const Antiderivative& F, double l, double r, Value fl, Value fr) {
    const Halving found = Halve(
        F, l, r, fl, fr,
        [](Value a, Value m, Value b) { return std::abs(m - a) >= std::abs(b - m); },
        [](Value a, Value b) { return std::abs(b - a); });
    return found.settled ? *found.settled : DiesAway(found.measures, found.fl);
}

// Halves [l, r] towards the end where F is larger: a pole where F keeps its sign (1/x^2, the
// -ln|cos x| of tan x) has nearly the same value on both sides, so only the size of F grows
// without bound; a continuous F settles.
bool SteadySize(const Antiderivative& F, double l, double r, Value fl, Value fr) {
    const Halving found = Halve(
        F, l, r, fl, fr, [](Value a, Value /*m*/, Value b) { return std::abs(a) >= std::abs(b); },
        [](Value a, Value b) { return std::max(std::abs(a), std::abs(b)); });
    if (found.settled) {
        return *found.settled;
    }
    const std::vector<double>& sizes = found.measures;
    if (sizes.size() <= SHRINK_SPAN) {
        return true;
    }
    const double earlier = sizes[sizes.size() - 1 - SHRINK_SPAN];
    // ln|x| grows by 14 over the span, 1/x^2 by a factor of 10^12.
    return sizes.back() - earlier <= std::max(1.0, earlier / 2);
}

SpanCheck CheckSpan(const Antiderivative& F, double a, double b) {
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    if (!(hi > lo)) {
        return SpanCheck::CONTINUOUS;
    }
    const double step = (hi - lo) / SCAN_STEPS;
    std::vector<std::optional<Value>> values;
    values.reserve(SCAN_STEPS + 1);
    for (int32_t i = 0; i <= SCAN_STEPS; ++i) {
        const double t = i == SCAN_STEPS ? hi : lo + step * i;
        values.push_back(F.at(t));
    }
    // An antiderivative with no value anywhere (a function or name the evaluator does not
    // know) cannot be checked: its difference is taken as it stands.
    if (std::none_of(values.begin(), values.end(),
                     [](const std::optional<Value>& v) { return v.has_value(); })) {
        return SpanCheck::NOT_NUMERIC;
    }
    // Points without a value: a limit from inside at an end, both limits agreeing inside.
    for (int32_t i = 0; i <= SCAN_STEPS; ++i) {
        if (values[static_cast<size_t>(i)]) {
            continue;
        }
        const double t = i == SCAN_STEPS ? hi : lo + step * i;
        const bool bridged = i == 0            ? LimitAt(F, F.f, t, 1, step).has_value()
                             : i == SCAN_STEPS ? LimitAt(F, F.f, t, -1, step).has_value()
                                               : BridgedAt(F, t, step);
        if (!bridged) {
            return SpanCheck::BROKEN;
        }
    }
    // The changes between neighbours with values; -1 where one of them has none.
    std::vector<double> changes(SCAN_STEPS, -1);
    for (size_t i = 0; i < changes.size(); ++i) {
        if (values[i] && values[i + 1]) {
            changes[i] = std::abs(*values[i + 1] - *values[i]);
        }
    }
    // Taken apart by halving: the largest changes, changes far above their neighbours', and
    // the steps beside the largest values of F.
    std::vector<size_t> order;
    for (size_t i = 0; i < changes.size(); ++i) {
        if (changes[i] > 0) {
            order.push_back(i);
        }
    }
    std::sort(order.begin(), order.end(),
              [&changes](size_t x, size_t y) { return changes[x] > changes[y]; });
    std::vector<size_t> looked;
    for (size_t k = 0; k < order.size() && looked.size() < MOST_STEPS; ++k) {
        const size_t i = order[k];
        const double before = i > 0 ? changes[i - 1] : 0;
        const double after = i + 1 < changes.size() ? changes[i + 1] : 0;
        if (k < LARGEST_STEPS || changes[i] > STEP_RATIO * std::max(before, after)) {
            looked.push_back(i);
        }
    }
    std::vector<size_t> peaks;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i]) {
            peaks.push_back(i);
        }
    }
    std::sort(peaks.begin(), peaks.end(), [&values](size_t x, size_t y) {
        return std::abs(*values[x]) > std::abs(*values[y]);
    });
    peaks.resize(std::min(peaks.size(), LARGEST_STEPS));
    const auto stepBetween = [&](size_t i) {
        const double l = lo + step * static_cast<double>(i);
        const double r = i + 1 == changes.size() ? hi : l + step;
        return std::pair<double, double>(l, r);
    };
    for (const size_t i : looked) {
        const auto [l, r] = stepBetween(i);
        if (!SteadyChange(F, l, r, *values[i], *values[i + 1])) {
            return SpanCheck::BROKEN;
        }
    }
    for (const size_t p : peaks) {
        for (const size_t i : {p - 1, p}) {
            if (i >= changes.size() || changes[i] < 0) {
                continue;
            }
            const auto [l, r] = stepBetween(i);
            if (!SteadySize(F, l, r, *values[i], *values[i + 1])) {
                return SpanCheck::BROKEN;
            }
        }
    }
    return SpanCheck::CONTINUOUS;
}

// The value of term at the end, or null where it has none.
MathObj TermAtEnd(MathObj term, MathObj var, MathObj end, const Antiderivative& F) {
    OwnedObj at(ReplaceAllObj(DupObj(term), var, end));
    const OwnedObj simplified(Simplify(DupObj(at.get())));
    if (HasPlaceholder(simplified.get())) {
        return nullptr;
    }
    // Trial values stand for the other names: the term has a value when it has one there.
    Antiderivative probe{at.get(), var, F.trials};
    if (!probe.valueOf(at.get(), 0)) {
        return nullptr;
    }
    return at.release();
}

// F at the end value `end` (c numerically), approached from `side`: the plain substitution
// where F has a value there, else term by term, a term without a value taken as its limit,
// which must be 0 to be written exactly (x ln x at 0). Null when that fails.
MathObj EndValue(const Antiderivative& F, MathObj end, double c, int side, double width) {
    if (MathObj whole = TermAtEnd(F.f, F.var, end, F); whole != nullptr) {
        return whole;
    }
    const bool sum = ObjType(F.f) == OBJ_SUM;
    const int32_t count = sum ? SubObjCount(F.f) : 1;
    std::vector<OwnedObj> terms;
    for (int32_t i = 0; i < count; ++i) {
        MathObj term = sum ? GetSubObj(F.f, i) : F.f;
        if (term == nullptr) {
            return nullptr;
        }
        if (MathObj value = TermAtEnd(term, F.var, end, F); value != nullptr) {
            terms.emplace_back(value);
            continue;
        }
        const std::optional<OneSided> limit = LimitAt(F, term, c, side, width);
        if (!limit || std::abs(limit->value) > limit->error + FLAT) {
            return nullptr;
        }
        terms.emplace_back(NewZeroObj());
    }
    if (terms.size() == 1) {
        return terms[0].release();
    }
    OwnedObj result(NewNaryObj(OBJ_SUM, static_cast<int32_t>(terms.size())));
    for (size_t i = 0; i < terms.size(); ++i) {
        SetSubObj(result.get(), static_cast<int32_t>(i), terms[i].release());
    }
    return result.release();
}

MathObj PlainDifference(MathObj f, MathObj var, MathObj lower, MathObj upper) {
    OwnedObj atUpper(ReplaceAllObj(DupObj(f), var, upper));
    OwnedObj atLower(ReplaceAllObj(DupObj(f), var, lower));
    return BuildNode(NewDiffObj, std::move(atUpper), std::move(atLower));
}

} // namespace

SpanCheck CheckAntiderivativeSpan(MathObj f, MathObj var, MathObj lower, MathObj upper) {
    const std::optional<double> a = RealValue(lower);
    const std::optional<double> b = RealValue(upper);
    if (!a || !b) {
        return SpanCheck::NOT_NUMERIC;
    }
    const Antiderivative F{f, var, TrialValues(f, var)};
    return CheckSpan(F, *a, *b);
}

MathObj CheckedDifference(MathObj f, MathObj var, MathObj lower, MathObj upper) {
    const std::optional<double> a = RealValue(lower);
    const std::optional<double> b = RealValue(upper);
    if (!a || !b) {
        return PlainDifference(f, var, lower, upper);
    }
    const Antiderivative F{f, var, TrialValues(f, var)};
    const SpanCheck check = CheckSpan(F, *a, *b);
    if (check == SpanCheck::NOT_NUMERIC) {
        return PlainDifference(f, var, lower, upper);
    }
    if (check == SpanCheck::BROKEN) {
        return nullptr;
    }
    // Each end is approached from inside the interval.
    const double width = std::fabs(*b - *a) / SCAN_STEPS;
    const int upperSide = *b >= *a ? -1 : 1;
    OwnedObj atUpper(EndValue(F, upper, *b, upperSide, width));
    if (atUpper == nullptr) {
        return nullptr;
    }
    OwnedObj atLower(EndValue(F, lower, *a, -upperSide, width));
    if (atLower == nullptr) {
        return nullptr;
    }
    return BuildNode(NewDiffObj, std::move(atUpper), std::move(atLower));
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

#include "math/value_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <optional>
#include <vector>

#include "math/declarations.h"
#include "math/equiv.h"
#include "math/numbers.h"
#include "math/numeric_values.h"
#include "math/store.h"
#include "math/symbols.h"
#include "math/type_chars.h"
#include "math/value_class.h"

namespace qv {

namespace {

// Trial values: variable j at point p is BASE + STEP j, with the sign pattern of point p.
// They avoid small integers and simple fractions, where factors tend to vanish.
constexpr double BASE = 0.613;
constexpr double STEP = 0.379;
constexpr int POINTS = 3;

// The free variables of obj, each once.
std::vector<MathObj> FreeVariables(MathObj obj) {
    std::vector<MathObj> vars;
    ForEachObj(obj, [&vars](MathObj x) {
        if (ObjType(x) != OBJ_VAR || SymbolCodeOf(x) != 0 || GetClass(x) > CLASS_VARIABLE) {
            return;
        }
        if (std::none_of(vars.begin(), vars.end(),
                         [x](MathObj seen) { return SameObj(seen, x); })) {
            vars.push_back(x);
        }
    });
    return vars;
}

double TrialValue(size_t var, int point) {
    const double magnitude = BASE + STEP * static_cast<double>(var);
    // Point 0 all positive, point 1 alternating, point 2 all negative.
    const bool negative = point == 2 || (point == 1 && var % 2 == 1);
    return negative ? -magnitude : magnitude;
}

// obj with variable j of vars at trial(j, point), as a new object.
MathObj AtPoint(MathObj obj, const std::vector<MathObj>& vars, int point,
                double (*trial)(size_t, int) = TrialValue) {
    OwnedObj at(DupObj(obj));
    for (size_t j = 0; j < vars.size(); ++j) {
        const OwnedObj value(NewRealObj(trial(j, point)));
        at.reset(ReplaceAllObj(at.release(), vars[j], value.get()));
    }
    return at.release();
}

std::optional<std::complex<double>> Value(MathObj obj) {
    const std::optional<NumericScalar> v = TryNumericScalar(obj);
    if (!v || !std::isfinite(v->re) || !std::isfinite(v->im)) {
        return std::nullopt;
    }
    return std::complex<double>(v->re, v->im);
}

// The sum of the magnitudes of the terms of a sum (or of the object itself).
std::optional<double> TermScale(MathObj obj) {
    if (ObjType(obj) != OBJ_SUM) {
        const std::optional<std::complex<double>> v = Value(obj);
        return v ? std::optional<double>(std::abs(*v)) : std::nullopt;
    }
    double scale = 0;
    for (int32_t i = 0; i < SubObjCount(obj); ++i) {
        const std::optional<std::complex<double>> v = Value(GetSubObj(obj, i));
        if (!v) {
            return std::nullopt;
        }
        scale += std::abs(*v);
    }
    return scale;
}

// The free variables of both, each once.
std::vector<MathObj> SharedFreeVariables(MathObj first, MathObj second) {
    std::vector<MathObj> vars = FreeVariables(first);
    for (MathObj v : FreeVariables(second)) {
        if (std::none_of(vars.begin(), vars.end(),
                         [v](MathObj seen) { return SameObj(seen, v); })) {
            vars.push_back(v);
        }
    }
    return vars;
}

// Trial points of the definedness check: more of them, and spread wider, than the
// comparison's three, so that a point off every pole and branch cut of a defined answer is
// found. Variable j at point p is MAGNITUDES[(p + 3 j) mod count], its sign from bit
// (j mod 3) of p.
constexpr std::array<double, 8> MAGNITUDES{0.613, 1.717, 0.389, 2.531, 1.129, 3.307, 0.851, 2.063};
constexpr int DEFINED_POINTS = 8;

double DefinedTrialValue(size_t var, int point) {
    const double magnitude = MAGNITUDES[(static_cast<size_t>(point) + 3 * var) % MAGNITUDES.size()];
    const bool negative = ((point >> (var % 3)) & 1) != 0;
    return negative ? -magnitude : magnitude;
}

} // namespace

bool UndefinedWhereverDefined(MathObj reference, MathObj candidate) {
    const std::vector<MathObj> vars = SharedFreeVariables(reference, candidate);
    bool referenceDefined = false;
    for (int point = 0; point < DEFINED_POINTS; ++point) {
        const OwnedObj r(AtPoint(reference, vars, point, DefinedTrialValue));
        if (!Value(r.get())) {
            continue;
        }
        referenceDefined = true;
        const OwnedObj c(AtPoint(candidate, vars, point, DefinedTrialValue));
        if (Value(c.get())) {
            return false;
        }
    }
    return referenceDefined;
}

ValueCheck CompareValues(MathObj before, MathObj after, double relative) {
    const std::vector<MathObj> vars = SharedFreeVariables(before, after);
    bool compared = false;
    for (int point = 0; point < POINTS; ++point) {
        const OwnedObj b(AtPoint(before, vars, point));
        const OwnedObj a(AtPoint(after, vars, point));
        const std::optional<std::complex<double>> vb = Value(b.get());
        const std::optional<std::complex<double>> va = Value(a.get());
        const std::optional<double> scale = TermScale(b.get());
        if (!vb || !va || !scale) {
            continue;
        }
        compared = true;
        if (!(std::abs(*va - *vb) <= relative * std::max(1.0, *scale))) {
            return ValueCheck::DIFFERENT;
        }
    }
    return compared ? ValueCheck::SAME : ValueCheck::UNDECIDED;
}

} // namespace qv

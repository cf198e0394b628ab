// Rational integrands whose denominators factor only through the exact steps (rational roots,
// polynomials in x^2): Expand finds the integral without the formula question, and its
// derivative, taken numerically at three positive points, gives back the integrand.

#include <algorithm>
#include <cmath>
#include <complex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "math/equiv.h"
#include "math/expand.h"
#include "math/integration_fixture.h"
#include "math/numbers.h"
#include "math/polynomial.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "numeric/evaluate.h"
#include "support/expr_text.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

constexpr double FACTORED_POINTS[] = {0.37, 1.21, 2.63};
// The central difference with this step errs by about 1e-10 on these smooth functions.
constexpr double STEP = 1e-5;
constexpr double TOLERANCE = 1e-7;

class FactoredIntegrals : public test::IntegrationFixture {
public:
    ~FactoredIntegrals() override {
        _autoReSimplify = false;
        _partFracAnswer = 0;
        ClearMainVar();
    }
    FactoredIntegrals(const FactoredIntegrals&) = delete;
    FactoredIntegrals& operator=(const FactoredIntegrals&) = delete;
    FactoredIntegrals(FactoredIntegrals&&) = delete;
    FactoredIntegrals& operator=(FactoredIntegrals&&) = delete;

protected:
    FactoredIntegrals() { _autoReSimplify = true; }

    static MathObj Read(const std::string& text) {
        MathObj obj = test::ReadExpr(text);
        ForEachObj(obj, BindNumberOrName);
        return obj;
    }

    static std::complex<double> ValueAt(MathObj obj, double x) {
        const OwnedObj var(Read("x"));
        const OwnedObj value(NewRealObj(x));
        const OwnedObj at(ReplaceAllObj(DupObj(obj), var.get(), value.get()));
        const std::optional<NumericScalar> v = TryNumericScalar(at.get());
        return v ? std::complex<double>(v->re, v->im) : std::complex<double>(std::nan(""), 0);
    }
};

struct IntegralRow {
    const char* integrand = "";
};

constexpr IntegralRow FACTORED_ROWS[] = {
    // The denominator factors as a polynomial in x^2: (x^2 + 1)(x^2 + 4).
    {"1/(x^4+5*x^2+4)"},
    {"x/(x^4-8*x^2-9)"},
    {"1/(3*x^3-2*x^2+3*x-2)"},
};

TEST_F(FactoredIntegrals, AreSolvedAndDifferentiateBackToTheIntegrand) {
    for (const IntegralRow& row : FACTORED_ROWS) {
        SCOPED_TRACE(row.integrand);
        // No question: the denominator is factored without the formula question, and over
        // the reals it has fewer than the four factors that ask about partial fractions.
        test::ScriptedAnswers answers;
        const std::string integrand = row.integrand;
        const OwnedObj f(Read(integrand));
        const OwnedObj result(ExpandOne(Read("Integral(" + integrand + "*d*x)")));
        int32_t integrals = 0;
        ForEachObj(result.get(),
                   [&integrals](MathObj x) { integrals += ObjType(x) == OBJ_INTEGRAL ? 1 : 0; });
        EXPECT_EQ(integrals, 0) << test::WriteExpr(result.get());
        for (const double x : FACTORED_POINTS) {
            const std::complex<double> slope =
                (ValueAt(result.get(), x + STEP) - ValueAt(result.get(), x - STEP)) / (2 * STEP);
            const std::complex<double> expected = ValueAt(f.get(), x);
            EXPECT_LE(std::abs(slope - expected), TOLERANCE * std::max(1.0, std::abs(expected)))
                << "at " << x << ": " << test::WriteExpr(result.get());
        }
        _partFracAnswer = 0;
    }
}

} // namespace
} // namespace qv

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "commands/table_dialogs.h"
#include "commands/taylor.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "numeric/calc.h"
#include "numeric/calc_stack.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "support/scripted_answers.h"

namespace qv {
namespace {

using Cx = std::complex<long double>;
using Fn = std::function<Cx(Cx)>;

// A factor of a drawn form: its text in x and its value at a complex point.
struct Factor {
    const char* text;
    Fn value;
    bool needsPositivePoint; // not analytic at 0
};

const std::vector<Factor>& Factors() {
    static const std::vector<Factor> factors = {
        {"sqrt(x)", [](Cx z) { return std::sqrt(z); }, true},
        {"e^x", [](Cx z) { return std::exp(z); }, false},
        {"e^(x^2)", [](Cx z) { return std::exp(z * z); }, false},
        {"e^(x^3)", [](Cx z) { return std::exp(z * z * z); }, false},
        {"e^(-x)", [](Cx z) { return std::exp(-z); }, false},
        {"sin(x)", [](Cx z) { return std::sin(z); }, false},
        {"cos(x)", [](Cx z) { return std::cos(z); }, false},
        {"x^2", [](Cx z) { return z * z; }, false},
        {"x^3", [](Cx z) { return z * z * z; }, false},
        {"(x+1)", [](Cx z) { return z + Cx(1); }, false},
    };
    return factors;
}

// f^(k)(p) / k! for k < n, by the trapezoid rule on Cauchy's integral over a circle of radius
// r about p: an independent numeric route to the coefficients, exact to long double rounding
// for these analytic functions.
std::vector<long double> NumericCoefficients(const Fn& f, long double p, long double r, int32_t n) {
    constexpr int32_t POINTS = 256;
    const long double pi = std::acos(-1.0L);
    std::vector<long double> c(static_cast<size_t>(n), 0.0L);
    for (int32_t j = 0; j < POINTS; ++j) {
        const long double t = 2 * pi * j / POINTS;
        const Cx fz = f(Cx(p) + std::polar(r, t));
        for (int32_t k = 0; k < n; ++k) {
            c[static_cast<size_t>(k)] += (fz * std::polar(1.0L, -k * t)).real();
        }
    }
    for (int32_t k = 0; k < n; ++k) {
        c[static_cast<size_t>(k)] /= POINTS * std::pow(r, static_cast<long double>(k));
    }
    return c;
}

struct DrawnCase {
    std::string text;
    Fn value;
    bool aboutName = false;
    long double point = 0;
    int32_t terms = 1;
};

DrawnCase Draw(std::mt19937& rng) {
    const auto& factors = Factors();
    std::uniform_int_distribution<size_t> pick(0, factors.size() - 1);
    std::uniform_int_distribution<int32_t> coin(0, 1);
    std::uniform_int_distribution<int32_t> count(1, 2);
    std::uniform_int_distribution<int32_t> termCount(2, 6);
    std::uniform_int_distribution<int32_t> constant(1, 3);
    DrawnCase d;
    std::vector<const Factor*> chosen;
    const int32_t k = count(rng);
    bool positive = false;
    for (int32_t i = 0; i < k; ++i) {
        chosen.push_back(&factors[pick(rng)]);
        positive = positive || chosen.back()->needsPositivePoint;
    }
    const int32_t c = constant(rng);
    const bool negative = coin(rng) == 1;
    std::string body = c == 1 ? "" : std::to_string(c) + "*";
    for (size_t i = 0; i < chosen.size(); ++i) {
        body += (i > 0 ? "*" : "") + std::string(chosen[i]->text);
    }
    d.text = negative ? "-(" + body + ")" : body;
    d.value = [chosen, c, negative](Cx z) {
        Cx v(static_cast<long double>(c));
        for (const Factor* f : chosen) {
            v *= f->value(z);
        }
        return negative ? -v : v;
    };
    d.aboutName = positive || coin(rng) == 1;
    if (d.aboutName) {
        std::uniform_real_distribution<double> at(positive ? 0.3 : -1.6, 1.6);
        d.point = at(rng);
    }
    d.terms = termCount(rng);
    return d;
}

// Many drawn cases through the command in one notebook, each answer judged by value against
// coefficients found numerically.
class TaylorDrawn : public test::SymbolsFixture {
protected:
    TaylorDrawn() {
        aDecl = DeclareVar("a", CLASS_VARIABLE, root());
        xDecl = DeclareVar("x", CLASS_VARIABLE, root());
    }

    // The command's series of the case: the conclusion's right side, or the source when the
    // command kept it as it was.
    MathObj Expand(const DrawnCase& d) {
        MathObj source = AddStatement(d.text);
        RebuildKnowledge(root());
        UnselectAll();
        SelectObj(Expr(source), SEL_WHOLE);
        UndoReset();
        test::ScriptedAnswers answers;
        answers.expect("RunTaylorDialog", 1, [&d](void* data) {
            auto* record = static_cast<TaylorRecord*>(data);
            std::snprintf(record->maxTerm.data(), record->maxTerm.size(), "%d", d.terms - 1);
            record->varRow = 0;
            if (d.aboutName) {
                record->aboutValue = 1;
                record->evalAtRow = 1;
            }
        });
        MacCalTaylor();
        MathObj e = StatementExpr(GetSubObj(root(), SubObjCount(root()) - 1));
        return ObjType(e) == OBJ_EQUAL ? GetSubObj(e, 1) : e;
    }

    // The worst relative miss of the series at points about the expansion point, on both
    // sides and beyond 1 away. The floor under the scale keeps a series that is truly 0 (x^3
    // to two terms) from being judged against the rounding of coefficients found as 0.
    double Miss(const DrawnCase& d, MathObj series, std::mt19937& rng) {
        const long double radius =
            d.point > 0 && d.text.find("sqrt") != std::string::npos ? d.point / 2 : 0.5L;
        const std::vector<long double> c = NumericCoefficients(d.value, d.point, radius, d.terms);
        const test::ObjPtr x(NewVarObj(xDecl));
        const test::ObjPtr a(NewVarObj(aDecl));
        std::uniform_real_distribution<double> step(-2.5, 2.5);
        double worst = 0;
        for (int32_t j = 0; j < 8; ++j) {
            const long double h = step(rng);
            long double want = 0;
            long double scale = 0;
            for (size_t k = 0; k < c.size(); ++k) {
                want += c[k] * std::pow(h, static_cast<long double>(k));
                scale += std::fabs(c[k] * std::pow(h, static_cast<long double>(k)));
            }
            BindVarReal(x.get(), static_cast<double>(d.point + h));
            BindVarReal(a.get(), static_cast<double>(d.point));
            const ComplexValue got = CalcComplex(series);
            UnbindVar(x.get());
            UnbindVar(a.get());
            const double miss =
                static_cast<double>(std::hypot(static_cast<long double>(got.re) - want,
                                               static_cast<long double>(got.im)) /
                                    (scale + 1e-9L));
            worst = std::isnan(miss) ? 1e300 : std::max(worst, miss);
        }
        return worst;
    }

    MathObj aDecl = nullptr;
    MathObj xDecl = nullptr;
};

TEST_F(TaylorDrawn, EverySeriesMatchesNumericCoefficientsInOneLongRun) {
    std::mt19937 rng(20261217);
    int32_t wrong = 0;
    constexpr int32_t CASES = 300;
    for (int32_t i = 0; i < CASES; ++i) {
        const DrawnCase d = Draw(rng);
        SCOPED_TRACE(d.text + " terms " + std::to_string(d.terms) +
                     (d.aboutName ? " about a=" + std::to_string(static_cast<double>(d.point))
                                  : " about 0"));
        const int32_t rows = SubObjCount(root());
        MathObj series = Expand(d);
        const double miss = Miss(d, series, rng);
        // The case's rows go: a conclusion such as x^3 = 0 would be knowledge about x for
        // every later case.
        DeleteSubObjs(root(), rows, SubObjCount(root()));
        RebuildKnowledge(root());
        if (miss > 1e-7) {
            ++wrong;
            ADD_FAILURE() << "case " << i << ": " << test::WriteExpr(series) << " misses by "
                          << miss;
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << CASES;
}

} // namespace
} // namespace qv

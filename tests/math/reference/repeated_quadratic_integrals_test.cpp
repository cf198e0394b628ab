// Definite integrals of rational functions with a repeated irreducible quadratic factor, drawn
// with a fixed seed by repeated_quadratic_integrals.py (some with a constant a known to be
// positive), over the whole line, half-lines and finite ranges with a pole inside or at an
// end, each with its value at 40 digits or how it diverges. Each is answered as a user would:
// Expand, then Expand on what it gave, and Simplify, then Expand. No answer may be a wrong
// value, an infinity of the wrong sign, or hold a placeholder or an infinity beside numbers;
// leaving the integral or its bar is allowed, but not where the program answered it right
// before bars at infinite limits were taken whole (repeated-quadratic-integrals-kept.tsv: the
// integral and the route).
//
// With QV_PRINT_ANSWERS set in the environment, one line per integral and route is printed
// (the verdict and the answer), so that two builds can be compared.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "math/algebra_fixture.h"
#include "math/definite_outcome.h"
#include "math/expand.h"
#include "math/integration_fixture.h"
#include "math/knowledge.h"
#include "math/simplify.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/symbols.h"
#include "support/expr_text.h"
#include "support/test_paths.h"
#include "x11/runner_seam.h"

// A namespace of its own: the reference tests are compiled in one unit.
namespace qv::repeated_quadratics {
namespace {

// Answers a long expansion's questions as a user who says yes does.
class YesToExpansions final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view /*runner*/, void* /*record*/, RealRunner /*real*/) override {
        return 1;
    }

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

struct DrawnIntegral {
    std::string integrand;
    std::string lower;
    std::string upper;
    std::string known;
    std::vector<double> at;            // values of a, none without a
    std::vector<std::string> outcomes; // one per value of a, or one
};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

std::vector<DrawnIntegral> ReadDrawn() {
    std::ifstream file(test::SharedDataFolder() + "/repeated-quadratic-integrals.tsv");
    std::vector<DrawnIntegral> drawn;
    std::string line;
    std::getline(file, line);
    while (std::getline(file, line)) {
        const std::vector<std::string> f = Split(line, '\t');
        if (f.size() < 6) {
            continue;
        }
        DrawnIntegral d{f[0], f[1], f[2], f[3], {}, Split(f[5], ';')};
        for (const std::string& a : Split(f[4], ';')) {
            d.at.push_back(std::strtod(a.c_str(), nullptr));
        }
        drawn.push_back(std::move(d));
    }
    return drawn;
}

// The integrals and routes answered right before, each as "<integral>\t<route>".
std::set<std::string> ReadKept() {
    std::ifstream file(test::SharedDataFolder() + "/repeated-quadratic-integrals-kept.tsv");
    std::set<std::string> kept;
    std::string line;
    std::getline(file, line);
    while (std::getline(file, line)) {
        kept.insert(line);
    }
    return kept;
}

// The test files write the notebook's infinity as the byte 0xB0.
std::string Limit(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\xC2\xB0") == 0) {
            out += '\xB0';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

enum class Route : uint8_t { EXPAND_EXPAND, SIMPLIFY_EXPAND };

class RepeatedQuadraticIntegrals : public test::IntegrationFixture {
protected:
    RepeatedQuadraticIntegrals() { BuildKnowledgeAndTable(); }

    // What the route makes of the integral; a refusal leaves it as it was.
    static OwnedObj Answer(const std::string& text, Route route) {
        const AutoSimplifyForced on;
        OwnedObj answer(test::ReadBound(text));
        try {
            const ErrorFrame frame;
            answer.reset(route == Route::EXPAND_EXPAND ? ExpandOne(answer.release())
                                                       : SimplifyForCommand(answer.release()));
            answer.reset(ExpandOne(answer.release()));
        } catch (const QvError& e) {
            answer.reset(test::ReadBound(text));
        }
        return answer;
    }
};

TEST_F(RepeatedQuadraticIntegrals, AreRightOrLeftByBothRoutes) {
    const std::vector<DrawnIntegral> drawn = ReadDrawn();
    ASSERT_GE(drawn.size(), 60U);
    std::set<std::string> kept;
    for (const std::string& line : ReadKept()) {
        kept.insert(Limit(line));
    }
    ASSERT_FALSE(kept.empty());
    YesToExpansions yes;
    const bool print = std::getenv("QV_PRINT_ANSWERS") != nullptr;
    int32_t counts[4] = {};
    for (const DrawnIntegral& d : drawn) {
        const std::string text =
            "Integral((" + d.integrand + ")*d*x):(" + Limit(d.lower) + "):(" + Limit(d.upper) + ")";
        MathObj known = nullptr;
        if (!d.known.empty()) {
            known = AddStatement(d.known);
        }
        BuildKnowledgeAndTable();
        const OwnedObj a(test::ReadBound("a"));
        for (const Route route : {Route::EXPAND_EXPAND, Route::SIMPLIFY_EXPAND}) {
            SCOPED_TRACE(text + (route == Route::EXPAND_EXPAND ? " by Expand, Expand"
                                                               : " by Simplify, Expand"));
            const OwnedObj answer = Answer(text, route);
            const std::string written = test::WriteExpr(answer.get());
            // The worst verdict over the values of a.
            test::Verdict verdict = test::Verdict::RIGHT;
            for (size_t k = 0; k < d.outcomes.size(); ++k) {
                const bool named = !d.at.empty();
                const test::Verdict v = test::Judge(answer.get(), named ? a.get() : nullptr,
                                                    named ? d.at[k] : 0, d.outcomes[k], 1e-9);
                if (static_cast<int>(v) > static_cast<int>(verdict)) {
                    verdict = v;
                }
            }
            ++counts[static_cast<int>(verdict)];
            if (print) {
                std::cout << "answer: " << test::VerdictName(verdict) << "\t" << text << "\t"
                          << (route == Route::EXPAND_EXPAND ? "EE" : "SE") << "\t" << written
                          << "\n";
            }
            EXPECT_NE(verdict, test::Verdict::WRONG)
                << written << " against " << d.outcomes.front();
            EXPECT_NE(verdict, test::Verdict::BAD) << written;
            const char* name = route == Route::EXPAND_EXPAND ? "EE" : "SE";
            if (kept.erase(text + "\t" + name) != 0) {
                EXPECT_EQ(verdict, test::Verdict::RIGHT) << "answered right before: " << written;
            }
        }
        if (known != nullptr) {
            DeleteSubObjs(ParentOf(known), IndexInParent(known), IndexInParent(known) + 1);
        }
    }
    // Every integral answered right before was met again.
    EXPECT_TRUE(kept.empty()) << kept.size() << " not met, the first " << *kept.begin();
    std::cout << "repeated quadratic integrals: " << drawn.size() << " drawn, by two routes "
              << counts[0] << " right, " << counts[1] << " left, " << counts[2] << " wrong, "
              << counts[3] << " with a placeholder or an infinity beside numbers\n";
}

} // namespace
} // namespace qv::repeated_quadratics

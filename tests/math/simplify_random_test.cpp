#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/error_stack.h"
#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "numeric/calc.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

// Random expressions of scalars, numbers and built-in functions, simplified and evaluated:
// whatever the input, the engine answers or raises an error, and never crashes or logs.
class RandomExpressions : public test::SymbolsFixture {
public:
    ~RandomExpressions() override { _autoReSimplify = false; }
    RandomExpressions(const RandomExpressions&) = delete;
    RandomExpressions& operator=(const RandomExpressions&) = delete;
    RandomExpressions(RandomExpressions&&) = delete;
    RandomExpressions& operator=(RandomExpressions&&) = delete;

protected:
    RandomExpressions() {
        DeclareVar("x", CLASS_VARIABLE, root());
        DeclareVar("y", CLASS_VARIABLE, root());
        DeclareVar("A", CLASS_MATRIX, root());
        RebuildKnowledge(root());
        _autoReSimplify = true;
    }

    std::string Random(std::mt19937& rng, int32_t depth) {
        static constexpr const char* ATOMS[] = {"x",    "y", "A",   "0",          "1",
                                                "2",    "3", "0.5", "-1",         "i",
                                                "\xB9", "e", "?",   "2147483647", "1e308"};
        static constexpr const char* OPS[] = {"+", "-", "*", "/", "^"};
        static constexpr const char* FUNCTIONS[] = {"sin", "sqrt", "abs", "ln", "exp", "arcsin"};
        std::uniform_int_distribution<int32_t> pick(0, 9);
        const int32_t kind = depth <= 0 ? 0 : pick(rng);
        if (kind < 3) {
            return ATOMS[rng() % std::size(ATOMS)];
        }
        if (kind < 7) {
            return "(" + Random(rng, depth - 1) + OPS[rng() % std::size(OPS)] +
                   Random(rng, depth - 1) + ")";
        }
        if (kind < 9) {
            return std::string(FUNCTIONS[rng() % std::size(FUNCTIONS)]) + "(" +
                   Random(rng, depth - 1) + ")";
        }
        return "(" + Random(rng, depth - 1) + "," + Random(rng, depth - 1) + ")_" +
               std::to_string(rng() % 3);
    }
};

TEST_F(RandomExpressions, SimplifyAndEvaluateWithoutFault) {
    constexpr uint32_t SEED = 20261212;
    constexpr int32_t COUNT = 1000;
    constexpr int32_t DEPTH = 5;
    std::mt19937 rng(SEED);
    int32_t answered = 0;
    for (int32_t n = 0; n < COUNT; ++n) {
        const std::string text = Random(rng, DEPTH);
        SCOPED_TRACE("seed " + std::to_string(SEED) + ": " + text);
        try {
            MathObj obj = SimplifyRepeated(test::ReadExpr(text));
            DisposeObj(CalcToObj(obj));
            ++answered;
        } catch (const QvError& e) {
            // Errors are answers too; only crashes and assertions are faults here.
            EXPECT_GT(e.code, 0);
        }
    }
    // Most inputs are well formed; the loop is no test if the reader refuses them all.
    EXPECT_GT(answered, COUNT / 2);
}

// Expressions of scalars, small integers and fractions under + - * / ^ and square roots.
std::string RandomExact(std::mt19937& rng, int32_t depth) {
    static constexpr const char* ATOMS[] = {"x",  "y",    "1", "2",   "3",
                                            "-1", "-2/3", "7", "4/5", "-3"};
    static constexpr const char* OPS[] = {"+", "-", "*", "/", "^"};
    std::uniform_int_distribution<int32_t> pick(0, 9);
    const int32_t kind = depth <= 0 ? 0 : pick(rng);
    if (kind < 3) {
        return ATOMS[rng() % std::size(ATOMS)];
    }
    if (kind < 8) {
        return "(" + RandomExact(rng, depth - 1) + OPS[rng() % std::size(OPS)] +
               RandomExact(rng, depth - 1) + ")";
    }
    return "sqrt(" + RandomExact(rng, depth - 1) + ")";
}

// A real that is no overflowed integer or fraction: exact arithmetic leaves 32 bits only
// for magnitudes of 2^31 and above, or below 2^-31.
bool HasModerateReal(MathObj obj) {
    constexpr double LIMIT = 2147483648.0;
    bool real = false;
    ForEachObj(obj, [&real](MathObj o) {
        if (ObjType(o) == OBJ_REAL) {
            const double v = std::fabs(RealObjValue(o));
            real = real || (v < LIMIT && v * LIMIT > 1);
        }
    });
    return real;
}

// Exact input gives exact results: a negated factor beside another coefficient once turned
// about one result in twenty into decimals.
TEST_F(RandomExpressions, ExactInputStaysExact) {
    constexpr uint32_t SEED = 5;
    constexpr int32_t COUNT = 3000;
    constexpr int32_t DEPTH = 4;
    std::mt19937 rng(SEED);
    for (int32_t n = 0; n < COUNT; ++n) {
        const std::string text = RandomExact(rng, DEPTH);
        try {
            MathObj obj = SimplifyRepeated(test::ReadExpr(text));
            EXPECT_FALSE(HasModerateReal(obj)) << text << " -> " << test::WriteExpr(obj);
            DisposeObj(obj);
        } catch (const QvError&) {
            // Errors (a division by zero) are answers here.
        }
    }
}

} // namespace
} // namespace qv

// The printed results of the large sums the algebra benchmarks simplify (an expanded power
// of a sum, ten thousand like terms, a chain of derivatives of a product simplified after
// each step), recorded from the simplifier before its large-sum path was made faster. The
// faster path must give every one of them again, character for character: a sum in another
// order, a missed merge or a changed coefficient changes the text. Long results are held
// as their length and a 64-bit hash of the text, short ones as the text itself.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "math/algebra_fixture.h"
#include "math/collect.h"
#include "math/differentiate.h"
#include "math/expand.h"
#include "math/simplify.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv {
namespace {

using test::ReadBound;
using test::WriteExpr;

uint64_t TextHash(std::string_view text) {
    uint64_t h = 0xCBF29CE484222325U;
    for (const char c : text) {
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3U;
    }
    return h;
}

class LargeSumOutputs : public test::AlgebraFixture {
protected:
    // The size question is answered "go ahead", as in the benchmarks.
    LargeSumOutputs() { _bigExpandAnswer = 1; }
};

// ExpandOne of the text.
std::string Expanded(std::string_view text) {
    MathObj result = ExpandOne(ReadBound(text));
    std::string written = WriteExpr(result);
    DisposeObj(result);
    return written;
}

// The like terms of the collect benchmark: c_1 x y + c_2 x y + ... with c_k = k mod 9 + 1,
// and as many terms with a second pair of variables in between.
std::string CollectedLikeTerms(int32_t count, bool mixed) {
    MathObj sum = NewNaryObj(OBJ_SUM, mixed ? 2 * count : count);
    for (int32_t i = 0; i < count; ++i) {
        const std::string term = std::to_string(i % 9 + 1) + "*x*y";
        SetSubObj(sum, mixed ? 2 * i : i, ReadBound(term));
        if (mixed) {
            const std::string other = std::to_string(i % 7 + 1) + "*z^" + std::to_string(i % 5 + 1);
            SetSubObj(sum, 2 * i + 1, ReadBound(other));
        }
    }
    MathObj result = CollectObj(sum);
    std::string written = WriteExpr(result);
    DisposeObj(result);
    return written;
}

// The n-th derivative in x, simplified after every step.
std::string DerivativeChain(std::string_view text, int32_t n) {
    MathObj f = Simplify(ReadBound(text));
    for (int32_t k = 0; k < n; ++k) {
        MathObj request = NewProductObj(ReadBound("DOverDx(x)"), f);
        f = Simplify(DerivativeObj(request));
    }
    std::string written = WriteExpr(f);
    DisposeObj(f);
    return written;
}

struct Recorded {
    const char* name;
    std::string (*make)();
    size_t length;
    uint64_t hash;
    const char* text; // the whole text where it is short; empty otherwise
};

const Recorded RECORDED[] = {
    {"ExpandFourth", [] { return Expanded("(x+y+z+1)^4"); }, 256, 0x10E7120CE25677B5U, ""},
    {"ExpandTwelfth", [] { return Expanded("(x+y+z+1)^12"); }, 6340, 0x3966C2C9F09BB1F1U, ""},
    {"ExpandMixedSigns", [] { return Expanded("(x-2*y+3*z-1)^9"); }, 3001, 0xF992E33BD135A7BCU, ""},
    {"ExpandTwoSums", [] { return Expanded("(a+b*x+c*x^2)^5*(x-y)^4"); }, 1765, 0xEFB3714C57E5AE49U,
     ""},
    {"CollectLikeTerms", [] { return CollectedLikeTerms(10'000, false); }, 9, 0x100944882BC50FC9U,
     "49996*x*y"},
    {"CollectMixedTerms", [] { return CollectedLikeTerms(3'000, true); }, 52, 0xEDF704F8C8306325U,
     "14991*x*y+2399*z^5+2401*z^4+2396*z^3+2398*z^2+2400*z"},
    {"FourthDerivativeOfProduct", [] { return DerivativeChain("x^3*sin(x)*e^x", 4); }, 96,
     0x127A575EDB5AD35BU,
     "24*e^x*cos(x)+24*e^x*x^2*cos(x)+72*e^x*x*cos(x)+24*e^x*sin(x)-4*e^x*x^3*sin(x)-24*e^x*x^2*"
     "sin(x)"},
    {"ThirdDerivativeOfPowers", [] { return DerivativeChain("(x^2+y)^3*(x+z)^2", 3); }, 489,
     0x273435133201C481U, ""},
};

TEST_F(LargeSumOutputs, AsRecorded) {
    // QV_RECORD_OUTPUTS=1 prints the table rows instead of checking them.
    const bool record = std::getenv("QV_RECORD_OUTPUTS") != nullptr;
    for (const Recorded& r : RECORDED) {
        SCOPED_TRACE(r.name);
        const std::string text = r.make();
        if (record) {
            std::printf("{\"%s\", %zu, 0x%016llXU, \"%s\"},\n", r.name, text.size(),
                        static_cast<unsigned long long>(TextHash(text)),
                        text.size() <= 160 ? text.c_str() : "");
            continue;
        }
        EXPECT_EQ(text.size(), r.length);
        EXPECT_EQ(TextHash(text), r.hash);
        if (r.text[0] != '\0') {
            EXPECT_EQ(text, r.text);
        }
    }
}

} // namespace
} // namespace qv

#include "math/order.h"

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/equiv.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/term_list.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

using test::ReadExpr;
using test::WriteExpr;

class Ordering : public test::SymbolsFixture {
protected:
    Ordering() {
        for (const char* name : {"x", "y", "w", "b"}) {
            DeclareVar(name, CLASS_VARIABLE, root());
        }
        DeclareVar("M", CLASS_MATRIX, root());
        RebuildKnowledge(root());
    }

    // The entries after sorting, written out and joined by spaces.
    static std::string Sorted(const std::vector<const char*>& texts, bool factors) {
        TermList list;
        for (const char* text : texts) {
            MathObj obj = ReadExpr(text);
            BindNames(obj);
            AppTermRaw(list, 1, 1, obj);
        }
        if (factors) {
            SortFactors(list);
        } else {
            SortTermList(list, 0, list.count(), SumTermCompare);
        }
        std::string out;
        for (const TermEntry& e : list.entries) {
            out += (out.empty() ? "" : " ") + WriteExpr(e.obj);
        }
        return out;
    }

    static void BindNames(MathObj obj) {
        BindNumberOrName(obj);
        for (int32_t i = 0; i < SubObjCount(obj); ++i) {
            if (GetSubObj(obj, i) != nullptr) {
                BindNames(GetSubObj(obj, i));
            }
        }
    }
};

struct OrderCase {
    const char* name = "";
    std::vector<const char*> entries;
    bool factors = true;
    const char* expected = "";
};

TEST_F(Ordering, SortsTermsAndFactors) {
    const OrderCase cases[] = {
        {"NamesByText", {"y", "x"}, true, "x y"},
        {"NamesByTextWhateverTheyAre", {"w", "b"}, true, "b w"},
        {"BaseBeforeItsPower", {"x^2", "x"}, true, "x x^2"},
        // x and sqrt(y) each come before the other, so neither order changes.
        {"RootAndVariableStay", {"x", "sqrt(y)"}, true, "x sqrt(y)"},
        {"VariableAndRootStay", {"sqrt(y)", "x"}, true, "sqrt(y) x"},
        {"ConstantsFirst", {"x", "\xB9"}, true, "\xB9 x"},
        {"MatrixKeepsItsPlace", {"y", "M", "x", "w"}, true, "y M w x"},
        {"HigherPowerFirstInSums", {"x", "x^2"}, false, "x^2 x"},
        {"ProductsByLastFactor", {"x*y", "b*x"}, false, "b*x x*y"},
        {"LargerIntegerFirst", {"2^x", "3^x"}, false, "3^x 2^x"},
        {"SmallerRealFirst", {"3.5^x", "2.5^x"}, false, "2.5^x 3.5^x"},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sorted(c.entries, c.factors), c.expected);
    }
}

// Many equal keys all fall on one side of every pivot; the sort keeps its stack shallow and
// leaves equal entries in the order the procedure gives.
TEST_F(Ordering, ManyEqualEntries) {
    TermList list;
    constexpr int32_t COUNT = 2000;
    for (int32_t k = 0; k < COUNT; ++k) {
        // Reals SameObj takes for one number.
        MathObj real = NewRealObj(1.5);
        MathObj nearby = NewRealObj(1.5000000000000002);
        EXPECT_TRUE(SameObj(real, nearby));
        EXPECT_FALSE(IdenticalObjs(real, nearby));
        DisposeObj(real);
        DisposeObj(nearby);
        MathObj x = ReadExpr("x");
        BindNames(x);
        AppTermRaw(list, k + 1, 1, x);
    }
    SortTermList(list, 0, list.count(), FactorCompare);
    ASSERT_EQ(list.count(), COUNT);
    // Each partition moves its pivot (the middle entry) to the front of its range, the last
    // entry to the middle and the first to the end.
    EXPECT_EQ(list.entries[0].num, COUNT / 2 + 1);
    int64_t sum = 0;
    for (const TermEntry& e : list.entries) {
        sum += e.num;
    }
    EXPECT_EQ(sum, int64_t{COUNT} * (COUNT + 1) / 2);
}

// Identity is exact where SameObj is lenient: reals within its tolerance or a parenthesis
// would let two comparisons answer differently.
TEST_F(Ordering, IdenticalObjectsAreExactlyAlike) {
    struct Pair {
        const char* a;
        const char* b;
        bool identical;
    };
    constexpr Pair PAIRS[] = {
        {"x", "x", true},      {"2*x^2", "2*x^2", true}, {"2.5", "2.5", true},
        {"x^2", "x^3", false}, {"x", "y", false},        {"x+y", "x+y+1", false},
    };
    for (const Pair& p : PAIRS) {
        SCOPED_TRACE(std::string(p.a) + " " + p.b);
        MathObj a = ReadExpr(p.a);
        MathObj b = ReadExpr(p.b);
        BindNames(a);
        BindNames(b);
        EXPECT_EQ(IdenticalObjs(a, b), p.identical);
        DisposeObj(a);
        DisposeObj(b);
    }
    MathObj x = ReadExpr("x");
    BindNames(x);
    MathObj parenthesised = NewUnaryObj(OBJ_PAREN, DupObj(x));
    EXPECT_FALSE(IdenticalObjs(parenthesised, x));
    DisposeObj(parenthesised);
    DisposeObj(x);
}

// Comparisons that answer one value whatever the entries hold.
int32_t AlwaysBefore(MathObj /*a*/, MathObj /*b*/) {
    return ORD_BEFORE;
}
int32_t AlwaysAfter(MathObj /*a*/, MathObj /*b*/) {
    return ORD_AFTER;
}
int32_t AlwaysEqual(MathObj /*a*/, MathObj /*b*/) {
    return ORD_EQUAL;
}

// The entries' numbers after sorting `count` entries numbered 1.. with `compare`; the
// objects are all x, or all different integers.
std::vector<int32_t> SortedNumbers(int32_t count, OrderFunction compare, bool identical) {
    TermList list;
    for (int32_t k = 0; k < count; ++k) {
        MathObj obj = identical ? ReadExpr("x") : NewIntObj(k);
        BindNumberOrName(obj);
        AppTermRaw(list, k + 1, 1, obj);
    }
    SortTermList(list, 0, list.count(), compare);
    std::vector<int32_t> numbers;
    for (const TermEntry& e : list.entries) {
        numbers.push_back(e.num);
    }
    return numbers;
}

// Ranges of identical objects take the permutation in closed form. Different objects with a
// comparison that answers the same value run the partition procedure itself, which the
// closed form must reproduce exactly, for every answer and every length.
TEST_F(Ordering, IdenticalEntriesTakeThePartitionPermutation) {
    constexpr int32_t LONGEST = 70;
    for (OrderFunction compare : {&AlwaysBefore, &AlwaysAfter, &AlwaysEqual}) {
        for (int32_t n = 0; n <= LONGEST; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(SortedNumbers(n, compare, true), SortedNumbers(n, compare, false));
        }
    }
    constexpr int32_t LONG = 1001;
    EXPECT_EQ(SortedNumbers(LONG, &AlwaysAfter, true), SortedNumbers(LONG, &AlwaysAfter, false));
    EXPECT_EQ(SortedNumbers(LONG, &AlwaysBefore, true), SortedNumbers(LONG, &AlwaysBefore, false));
}

int32_t comparisons = 0;

int32_t CountedEqual(MathObj /*a*/, MathObj /*b*/) {
    ++comparisons;
    return ORD_EQUAL;
}

// Ten thousand identical entries take one comparison, not fifty million.
TEST_F(Ordering, IdenticalEntriesTakeOneComparison) {
    constexpr int32_t COUNT = 10'000;
    comparisons = 0;
    (void)SortedNumbers(COUNT, &CountedEqual, true);
    EXPECT_EQ(comparisons, 1);
}

// Ranges that become identical partway through the sort. Integers stand for x (k % 3 != 1)
// and y: they are never identical, so they run the procedure, which x and y must match.
bool StandsForY(int32_t k) {
    return k % 3 == 1;
}

int32_t AsLetters(MathObj a, MathObj b) {
    const bool ya = StandsForY(IntObjValue(a));
    const bool yb = StandsForY(IntObjValue(b));
    return ya == yb ? ORD_EQUAL : ya ? ORD_AFTER : ORD_BEFORE;
}

TEST_F(Ordering, MixedRunsSortLikeTheProcedure) {
    constexpr int32_t COUNT = 301;
    TermList letters;
    TermList integers;
    for (int32_t k = 0; k < COUNT; ++k) {
        MathObj letter = ReadExpr(StandsForY(k) ? "y" : "x");
        BindNames(letter);
        AppTermRaw(letters, k + 1, 1, letter);
        AppTermRaw(integers, k + 1, 1, NewIntObj(k));
    }
    SortTermList(letters, 0, COUNT, FactorCompare);
    SortTermList(integers, 0, COUNT, AsLetters);
    for (int32_t k = 0; k < COUNT; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(letters.entries[k].num, integers.entries[k].num);
        EXPECT_EQ(WriteExpr(letters.entries[k].obj),
                  StandsForY(letters.entries[k].num - 1) ? "y" : "x");
    }
}

// Terms made of variables and their integer powers sort by keys made once per term; mixed
// with terms of other shapes (roots, reals, negative or symbolic exponents, the imaginary
// unit), every entry must end where the comparisons alone put it. The entry numbers tell
// equal terms apart, so a different tie order shows too.
TEST_F(Ordering, TermKeysSortAsTheComparisons) {
    constexpr const char* POOL[] = {
        "x",       "x^2",   "x^3",     "x^10",      "y",       "y^2",     "x*y",         "y*x",
        "x^2*y",   "x*y^2", "x*y^2*w", "w^2*b",     "b",       "b*w*x*y", "x*b",         "y^3*w^3",
        "x*x",     "i",     "x*i",     "2.5*x",     "sqrt(x)", "x^(-2)",  "x*y*sqrt(w)", "x^y",
        "w*x^2*y", "x^0",   "(x+1)*y", "y^2*x^3*b", "3^x",     "x^2*w^2"};
    constexpr int32_t ROUNDS = 150;
    std::mt19937 random(58);
    for (int32_t round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE(round);
        const int32_t count = 2 + static_cast<int32_t>(random() % 90);
        // Some rounds draw only simple terms, so that whole lists take the keys.
        const size_t pool = round % 3 == 0 ? 17 : std::size(POOL);
        TermList keyed;
        TermList compared;
        for (int32_t k = 0; k < count; ++k) {
            const char* text = POOL[random() % pool];
            for (TermList* list : {&keyed, &compared}) {
                MathObj obj = ReadExpr(text);
                BindNames(obj);
                AppTermRaw(*list, k + 1, 1, obj);
            }
        }
        SortTermList(keyed, 0, count, SUM_TERM_ORDER);
        SortTermList(compared, 0, count, SumTermCompare);
        for (int32_t k = 0; k < count; ++k) {
            ASSERT_EQ(keyed.entries[k].num, compared.entries[k].num) << k;
            EXPECT_EQ(keyed.entries[k].key, -1);
        }
    }
}

} // namespace
} // namespace qv

#include "math/order.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/knowledge.h"
#include "math/term_list.h"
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

} // namespace
} // namespace qv

/*
 * Checks how math expressions turn into the editor's item trees. The conversion tests read an
 * expression from infix text, convert it with ObjToDisplayString and compare a compact dump of the
 * result with an expected string. The dump walks the item tree recursively, so one string shows
 * words, spaces, template codes and slot order at once. The last test checks the limits of the
 * input instead: a whole row throws, while null gives null.
 */
#include "display/math_to_items.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "editor/expr.h"
#include "editor/matrix.h"
#include "editor/templates.h"
#include "editor/text_items.h"
#include "math/statement.h"
#include "support/expr_text.h"
#include "support/notebook_fixture.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

// Words as their text, spaces as "_", templates as T<code in hex>(slot|slot), matrices as
// M<rows>x<columns>(cell|cell), strings as their items in order.
std::string Dump(const eExpr* item) {
    // A null item adds nothing, but the caller still writes the separator, so an unfilled slot
    // shows as two bars together, as in T5003(x||2) for x^2.
    if (item == nullptr) {
        return "";
    }
    if (item->isWord()) {
        return std::string(static_cast<const eWord*>(item)->text());
    }
    if (const auto* pseudo = dynamic_cast<const ePseudo*>(item); pseudo != nullptr) {
        return pseudo->code == PSEUDO_SPACE ? "_" : std::string("~") + pseudo->code;
    }
    std::string out;
    // A string adds no brackets or bars of its own, so the items of x+1 run together as x_+_1,
    // even inside a template's slot.
    if (item->isString()) {
        for (int32_t i = 0; i < item->slotCount(); ++i) {
            out += Dump(item->getSlot(i));
        }
        return out;
    }
    if (item->isMatrix()) {
        const auto* m = static_cast<const eMatrix*>(item);
        out = "M" + std::to_string(m->rowCount()) + "x" + std::to_string(m->columnCount());
    } else if (item->isTemplate()) {
        std::array<char, 16> code{};
        (void)std::snprintf(code.data(), code.size(), "T%X",
                            static_cast<const eTemplate*>(item)->getTemplateCode());
        out = code.data();
    }
    out += "(";
    for (int32_t i = 0; i < item->slotCount(); ++i) {
        // The bar goes before each slot but the first. Matrix cells come out in slot order, which
        // the 2 by 2 case expects to be row by row: 1|2|3|4.
        out += (i > 0 ? "|" : "") + Dump(item->getSlot(i));
    }
    return out + ")";
}

class MathToItems : public test::NotebookFixture {};

TEST_F(MathToItems, ConvertsExpressionsIntoEditorItems) {
    struct Case {
        const char* name;
        const char* infix;
        ConvertMode mode;
        const char* items;
    };
    const std::vector<Case> cases = {
        {"sum", "x+1", ConvertMode::DISPLAY, "x_+_1"},
        {"difference", "a-b", ConvertMode::DISPLAY, "a_-_b"},
        // A fraction shows its own grouping: no fence around the denominator.
        {"fraction", "x/(y+1)", ConvertMode::COPY, "T12(x|y_+_1)"},
        {"product display", "2*(a+b)", ConvertMode::DISPLAY, "2_a_+_b"},
        // Copying fences what the display shows in parentheses, so it reads back the same.
        {"product copy", "2*(a+b)", ConvertMode::COPY, "2_T1111(a_+_b)"},
        // Unbound names are operators, which take no space before their operand.
        {"sum times name", "(a+b)*c", ConvertMode::COPY, "T1111(a_+_b)c"},
        {"power", "x^2", ConvertMode::DISPLAY, "T5003(x||2)"},
        {"subscript", "x_1", ConvertMode::DISPLAY, "T5003(x|1|)"},
        {"application", "f(x)", ConvertMode::DISPLAY, "fT1111(x)"},
        {"row vector", "(1,2,3)", ConvertMode::DISPLAY, "T1111(1_,_2_,_3)"},
        {"matrix", "(1,2;3,4)", ConvertMode::DISPLAY, "T1111(M2x2(1|2|3|4))"},
        {"square root", "sqrt(x)", ConvertMode::DISPLAY, "T32(x|)"},
        {"summation", "Summation(k):(i):(1):(n)", ConvertMode::DISPLAY, "T50E4(k|\xE5|i_=_1|n)"},
        {"relation", "a<=b", ConvertMode::DISPLAY, "a_\xA3_b"},
        {"absolute value", "abs(x)", ConvertMode::DISPLAY, "T1441(x)"},
        {"factorial", "n!", ConvertMode::DISPLAY, "n!"},
        {"placeholder", "?", ConvertMode::DISPLAY, "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ObjPtr obj = test::ReadOwned(c.infix);
        Owned<eSimpString> items = ObjToDisplayString(obj.get(), c.mode);
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(Dump(items.get()), c.items);
    }
}

// Four nested calls are needed to see the cycle close: the codes 1111, 1771 and 1221 go from the
// outside in, and the fourth fence is 1111 again.
TEST_F(MathToItems, NestedFencesCycleThroughThreeKinds) {
    test::ObjPtr obj = test::ReadOwned("f(g(h(k(x))))");
    Owned<eSimpString> items = ObjToDisplayString(obj.get());
    EXPECT_EQ(Dump(items.get()), "fT1111(gT1771(hT1221(kT1111(x))))");
}

// The T1701 template sits in the first slot of a T5003, with the limits 0 and 1 in the second and
// third. The inner T5003 is the power, whose second slot stays empty.
TEST_F(MathToItems, EvaluationBarPutsItsLimitsOnTheRight) {
    test::ObjPtr obj = test::ReadOwned("EvaluateAt(x^2):(0):(1)");
    Owned<eSimpString> items = ObjToDisplayString(obj.get());
    EXPECT_EQ(Dump(items.get()), "T5003(T1701(T5003(x||2))|0|1)");
}

TEST_F(MathToItems, RowsAreRefused) {
    MathObj row = NewStatementObj(test::ReadExpr("x"));
    EXPECT_EQ(test::ThrownCode([&] { (void)ObjToDisplayString(row); }), oPellToExprError);
    // The row never joined a notebook, so the test still owns it after the throw and disposes of
    // it here.
    DisposeObj(row);
    EXPECT_EQ(ObjToDisplayString(nullptr), nullptr);
}

} // namespace
} // namespace qv

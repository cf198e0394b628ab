// The keys of the input-math keyboard and the function keys' work on the selection.

#include "plugin/input_math.h"

#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "plugin/apply_function.h"
#include "support/expr_text.h"
#include "support/key_session.h"
#include "support/notebook_fixture.h"

namespace qv {
namespace {

// The key at index i belongs to item i + 8, so 91 keys cover items 8 to 98. The set drops repeated
// names, so its size of 91 proves that no two keys share a picture. The lookup must return the
// table's own entry, and nullptr just outside the range, at 7 and 99.
TEST(InputMathKeys, NinetyOneKeysOnItems8To98EachWithItsOwnPicture) {
    const auto keys = InputMathKeys();
    ASSERT_EQ(keys.size(), 91U);
    std::set<std::string_view> pictures;
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].item, static_cast<int32_t>(i) + 8);
        ASSERT_NE(keys[i].picture, nullptr);
        const std::string_view picture = keys[i].picture;
        EXPECT_TRUE(picture.ends_with("OEImage")) << picture;
        pictures.insert(picture);
        EXPECT_EQ(InputMathKeyOf(keys[i].item), &keys[i]);
    }
    EXPECT_EQ(pictures.size(), 91U);
    EXPECT_EQ(InputMathKeyOf(7), nullptr);
    EXPECT_EQ(InputMathKeyOf(99), nullptr);
}

TEST(InputMathKeys, ActionsOfTheKeys) {
    struct Case {
        int32_t item;
        InputMathKind kind;
        int32_t first;
        int32_t second;
    };
    using K = InputMathKind;
    // Item numbers do not follow the digits: 85 types 8 and 86 types 0. A second code of 0 means
    // that the key sends a single command. Function codes can be negative, as for item 33.
    const std::array<Case, 12> cases{{
        {85, K::COMMANDS, '8', 0},
        {86, K::COMMANDS, '0', 0},
        {87, K::COMMANDS, '9', 0},
        {88, K::COMMANDS, '7', 0},
        {42, K::COMMANDS, 0x27, 0x4E},
        {45, K::COMMANDS, 0x3F, 0x78},
        {55, K::COMMANDS, 0x5244, 0},
        {72, K::COMMANDS, 0x750D, 0},
        {32, K::FUNCTION, 0x123, 0},
        {40, K::FUNCTION, 4, 0},
        {33, K::FUNCTION, -2, 0},
        {34, K::FUNCTION, 0x20, 0},
    }};
    for (const Case& one : cases) {
        SCOPED_TRACE(one.item);
        const InputMathKey* key = InputMathKeyOf(one.item);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->kind, one.kind);
        EXPECT_EQ(key->codes[0], one.first);
        EXPECT_EQ(key->codes[1], one.second);
    }
}

class InputMathTest : public test::SymbolsFixture {
protected:
    // The expression of a row "x" with x selected, after the key of `item`.
    std::string After(int32_t item) {
        // Each call adds its own row and clears the old selection first, so the key acts on this x
        // and not on the row of an earlier call.
        MathObj row = AddStatement("x");
        UnselectAll();
        SelectObj(Expr(row), SEL_WHOLE);
        InputMathKeyAction(item);
        return test::WriteExpr(Expr(row));
    }
    static std::string Normal(std::string_view text) {
        // Reads the text and writes it back, so both sides of a comparison come from the same
        // writer and its spelling does not matter.
        return test::WriteExpr(test::ReadOwned(text).get());
    }
};

// Item 40 differs from the other two: it puts i in place of the selected x instead of wrapping it.
TEST_F(InputMathTest, FunctionKeysWrapTheSelection) {
    EXPECT_EQ(After(32), Normal("e^x"));
    EXPECT_EQ(After(37), Normal("sin(x)"));
    EXPECT_EQ(After(40), Normal("i"));
    EXPECT_TRUE(alerts.entries().empty());
}

TEST_F(InputMathTest, AFunctionKeyIsUndoneInOneStep) {
    MathObj row = AddStatement("x");
    const std::string before = test::WriteExpr(Expr(row));
    SelectObj(Expr(row), SEL_WHOLE);
    InputMathKeyAction(37);
    // Without this check, a key that did nothing would make the undo look right.
    ASSERT_NE(test::WriteExpr(Expr(row)), before);
    test::SendCodes({CMD_UNDO});
    EXPECT_EQ(test::WriteExpr(Expr(row)), before);
}

TEST_F(InputMathTest, TypedAndTwoCodeKeysActAsTheirKeys) {
    MathObj row = AddStatement("x");
    UnselectAll();
    SelectObj(Expr(row), SEL_WHOLE);
    InputMathKeyAction(85);
    EXPECT_EQ(test::WriteExpr(Expr(row)), Normal("8"));
    // The pi key types the apostrophe and "p" as two commands, as the keyboard would.
    MathObj typed = AddStatement("x");
    UnselectAll();
    SelectObj(Expr(typed), SEL_WHOLE);
    test::SendCodes({0x27, 0x70});
    UnselectAll();
    SelectObj(Expr(row), SEL_WHOLE);
    // The row holds 8 and the typed reference began as x, so they match only if the key gives what
    // the two typed codes gave. The last check rules out that both are merely x.
    InputMathKeyAction(41);
    EXPECT_EQ(test::WriteExpr(Expr(row)), test::WriteExpr(Expr(typed)));
    EXPECT_NE(test::WriteExpr(Expr(row)), Normal("x"));
}

// Five keys and one direct call make six alerts, so the two-code key 42 must show one alert, not
// one for each code.
TEST_F(InputMathTest, WithoutASelectionKeysShowTheAlertAndChangeNothing) {
    MathObj row = AddStatement("x");
    const int32_t rows = SubObjCount(root());
    for (const int32_t item : {85, 42, 55, 32, 33}) {
        SCOPED_TRACE(item);
        InputMathKeyAction(item);
    }
    ApplyFunctionToSelection(0x100);
    EXPECT_EQ(alerts.entries().size(), 6U);
    for (const auto& entry : alerts.entries()) {
        EXPECT_EQ(entry.text, xErrorMessageText(NeedToSelectFirstError));
    }
    EXPECT_EQ(SubObjCount(root()), rows);
    EXPECT_EQ(test::WriteExpr(Expr(row)), Normal("x"));
}

TEST_F(InputMathTest, WithoutANotebookKeysShowTheAlert) {
    ClearCurrentNotebook();
    InputMathKeyAction(37);
    ApplyFunctionToSelection(APPLY_EXP_CODE);
    EXPECT_EQ(alerts.entries().size(), 2U);
}

// With x selected there is no reason for the selection alert, so an unchanged row and an empty
// alert list come from the code 0 itself.
TEST_F(InputMathTest, CodeZeroDoesNothing) {
    MathObj row = AddStatement("x");
    SelectObj(Expr(row), SEL_WHOLE);
    ApplyFunctionToSelection(0);
    EXPECT_EQ(test::WriteExpr(Expr(row)), Normal("x"));
    EXPECT_TRUE(alerts.entries().empty());
}

} // namespace
} // namespace qv

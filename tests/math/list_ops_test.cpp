/*
 * Runs the list operations on operands written as text and compares the written results. ReadList
 * builds the operands, and the fixture's helpers call an operation, own what it returns and turn a
 * result, a thrown code or a null into a string. Input that does not fit shows up in different
 * ways: as a "?" result, as an alert in the fixture's log next to a null or unchanged result, or
 * as a thrown QvError. Flags such as _autoReSimplify and _replayingSteps have to be set before the
 * call they steer.
 */
#include "math/list_ops.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "math/algebra_fixture.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::Applied;

// Reads a list where "[" and "]" make a one-row matrix, so that lists of one element and
// lists inside lists can be written; anything else is read as expression text.
MathObj ReadList(std::string_view text) {
    // The emptiness test must come first, since front() of an empty view is undefined.
    if (text.empty() || text.front() != '[') {
        return test::ReadBound(text);
    }
    // Splits at the commas of the outermost level: "[[1,2],3,[[4]]]" gives "[1,2]", "3" and
    // "[[4]]". The parts are views into text, so they are valid while its characters live.
    std::vector<std::string_view> parts;
    int depth = 0;
    size_t start = 1;
    // The bound leaves out the closing bracket, so depth is back at 0 after each complete element.
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        // Round brackets count too, so the comma in an element such as "(1,2)" does not split it.
        depth += (c == '[' || c == '(') ? 1 : (c == ']' || c == ')') ? -1 : 0;
        if (c == ',' && depth == 0) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // No comma follows the last element, so it is added here; a text without outer commas gives
    // one part.
    parts.push_back(text.substr(start, text.size() - 1 - start));
    // The owner disposes the half-filled matrix if reading an element throws; release() hands the
    // finished one to the caller.
    OwnedObj list(NewMatrixObj(1, static_cast<int32_t>(parts.size())));
    for (size_t i = 0; i < parts.size(); ++i) {
        SetSubObj(list.get(), static_cast<int32_t>(i), ReadList(parts[i]));
    }
    return list.release();
}

class ListOps : public test::AlgebraFixture {
protected:
    // fn of the list text, written; "E<code>" for an error.
    static std::string Of(MathObj (*fn)(MathObj), std::string_view text) {
        // The frame is declared inside the try block, so it is gone again before the handler
        // builds the code text.
        try {
            const ErrorFrame frame;
            OwnedObj result(fn(ReadList(text)));
            return test::WriteExpr(result.get());
        } catch (const QvError& e) {
            return "E" + std::to_string(e.code);
        }
    }
    // The alerts shown of the message of code.
    [[nodiscard]] size_t AlertsOf(int32_t code) const {
        // The count runs over the whole log, so a test that makes several calls has to compare
        // with an earlier count.
        size_t n = 0;
        for (const test::AlertLog::Entry& e : alerts.entries()) {
            n += e.text == test::CodeText(code) ? 1 : 0;
        }
        return n;
    }
    // A list text written as the writer writes it.
    static std::string Written(std::string_view text) {
        // Expected texts take the same way through reader and writer as results, so "[2]" can
        // stand for a one-element list that is written "(2)".
        const OwnedObj obj(ReadList(text));
        return test::WriteExpr(obj.get());
    }
    // ListOp of the two texts, written; "none" when it gives none.
    static std::string Op(int32_t kind, std::string_view acc, std::string_view list) {
        OwnedObj result(ListOp(ReadList(acc), ReadList(list), kind));
        return result == nullptr ? "none" : test::WriteExpr(result.get());
    }
};

TEST_F(ListOps, SortsListsOfNumbersOnly) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // A variable, a quotient such as 1/2 or a second row turns the whole answer into "?"; nothing
    // is sorted in part.
    const Case cases[] = {
        {"(3,-1,2.5)", "(-1,2.5,3)"},
        {"(-2,-7,0,-2.5)", "(-7,-2.5,-2,0)"},
        {"[4]", "(4)"},
        {"(3,x,1)", "?"},
        {"(3,1/2)", "?"},
        {"(3,1;2,4)", "?"},
        {"x", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Of(SortList, c.input), c.expected);
    }
}

TEST_F(ListOps, FlattensOneLevelOrAllWithReSimplification) {
    struct Case {
        const char* input;
        bool reSimplify;
        const char* expected;
    };
    // One level turns [[4]] into [4], which stays an element and is written "(4)"; with
    // re-simplification the 4 itself comes out. A matrix of two rows is read row by row.
    const Case cases[] = {
        {"[[1,2],3,[[4]]]", false, "(1,2,3,(4))"},
        {"[[1,2],3,[[4]]]", true, "(1,2,3,4)"},
        {"[[[[5]]],x]", true, "(5,x)"},
        {"(1,2,3)", false, "(1,2,3)"},
        {"(1,2;3,4)", false, "(1,2,3,4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // Set anew for each case, because the same input is expected to give different depths
        // under the two values.
        _autoReSimplify = c.reSimplify;
        EXPECT_EQ(Of(FlattenList, c.input), c.expected);
    }
    EXPECT_EQ(AlertsOf(ListNeedsMatrixError), 0U);
}

TEST_F(ListOps, FlatteningWhatIsNoListIsReportedAndLeavesItAsItIs) {
    EXPECT_EQ(Of(FlattenList, "x+1"), "x+1");
    EXPECT_EQ(AlertsOf(ListNeedsMatrixError), 1U);
    // While a conclusion is derived again the report is the derivation's error instead.
    _replayingSteps = true;
    EXPECT_EQ(Of(FlattenList, "x+1"), "E66375");
    _replayingSteps = false;
    // Still one alert, from the first call: during the replay the error was thrown without a
    // second alert.
    EXPECT_EQ(AlertsOf(ListNeedsMatrixError), 1U);
}

TEST_F(ListOps, RemovesRepeatedElementsOfOneList) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // The list may stand on either side of an equation, and the variable ends up on the left. With
    // a list on both sides the left one is the answer, and a number on the other side is dropped.
    // The numbers 2.0 and 2 count as repeats of each other.
    const Case cases[] = {
        {"a=(1,1,2)", "a=(1,2)"},
        {"(1,1,2)=a", "a=(1,2)"},
        {"(3,2.0,3,2,x,x)", "(3,2,x)"},
        {"(1,2)=(3,3)", "(1,2)"},
        {"5=(3,3)", "[3]"},
        {"a=b", "?"},
        {"a=5", "?"},
        {"a<(1,1)", "?"},
        {"(1,?,1)", "?"},
        {"(1,1;2,2)", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Of(UnionOne, c.input), Written(c.expected));
    }
}

TEST_F(ListOps, CombinesTwoListsByKind) {
    struct Case {
        const char* name;
        int32_t kind;
        const char* acc;
        const char* list;
        const char* expected;
    };
    // Union drops repeats within an operand as well as between the two, while join keeps them all.
    // In "x given y" the first 2 of (2,2,1) brings both 2s of the first list, the second 2 adds
    // nothing and the 1 brings one more. An empty intersection is a bare "?", but an empty
    // selection is a list holding "?". Two conditions run one after the other: x>0 keeps 1 and 5,
    // then x<3 adds 1 again.
    const Case cases[] = {
        {"union", STEP_UNION_LIST, "(1,2,2)", "(2,3)", "(1,2,3)"},
        {"intersection", STEP_INTERSECT_LIST, "(1,2,2)", "(2,3)", "[2]"},
        {"join", STEP_JOIN_LIST, "(1,2,2)", "(2,3)", "(1,2,2,2,3)"},
        {"empty intersection", STEP_INTERSECT_LIST, "(1,2)", "(3,4)", "?"},
        {"intersection keeps the list's order", STEP_INTERSECT_LIST, "(1,2,3)", "(3,1)", "(3,1)"},
        // Each element of the second list once, with every element of the first it meets.
        {"x given y", STEP_X_GIVEN_Y_LIST, "(1,2,2,3)", "(2,2,1)", "(2,2,1)"},
        {"x given y without a match", STEP_X_GIVEN_Y_LIST, "(1,2)", "[5]", "?"},
        {"select", STEP_SELECT_IN_LIST, "(-2,0,5)", "x>0", "[5]"},
        {"select none", STEP_SELECT_IN_LIST, "(-2,0)", "x>0", "[?]"},
        {"select by equation", STEP_SELECT_IN_LIST, "(1,2,3)", "x^2=4", "[2]"},
        // An element kept by two conditions appears twice.
        {"select by two conditions", STEP_SELECT_IN_LIST, "(1,5)", "[x>0,x<3]", "(1,5,1)"},
        {"equations stand for their lists", STEP_UNION_LIST, "a=(1,2,2)", "b=(2,3)", "(1,2,3)"},
        {"a variable adds nothing", STEP_JOIN_LIST, "a=(1,2)", "b", "(1,2)"},
        {"a placeholder is kept", STEP_UNION_LIST, "?", "(1,2)", "?"},
        {"no list yet: the operand", STEP_UNION_LIST, "", "a=(1,2)", "a=(1,2)"},
        {"numbers compare by value", STEP_INTERSECT_LIST, "(1,2)", "[2.0]", "[2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty first text stands for a null accumulator; the operand then comes back whole,
        // with its "a=" still on it.
        OwnedObj result(
            ListOp(*c.acc != '\0' ? ReadList(c.acc) : nullptr, ReadList(c.list), c.kind));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(test::WriteExpr(result.get()), Written(c.expected));
    }
    // Both counts are unsigned, so the sum is 0 only if neither message was shown.
    EXPECT_EQ(AlertsOf(ListNeedsMatrixError) + AlertsOf(BadSelectInListError), 0U);
}

TEST_F(ListOps, ReportsOperandsItCannotCombine) {
    struct Case {
        const char* name;
        int32_t kind;
        const char* acc;
        const char* list;
        int32_t code;
    };
    // A bare variable is refused as the accumulator, although as the second operand it merely adds
    // nothing. A selection needs a variable in its condition and a truth value for each element:
    // 1>0 lacks the first, and y>0 has no value.
    const Case cases[] = {
        {"relation as a list", STEP_UNION_LIST, "(1,2)", "x<3", ListNeedsMatrixError},
        {"relation accumulated", STEP_JOIN_LIST, "x<3", "(1,2)", ListNeedsMatrixError},
        {"variable accumulated", STEP_INTERSECT_LIST, "b", "(1,2)", ListNeedsMatrixError},
        {"two rows", STEP_UNION_LIST, "(1,2;3,4)", "(1,2)", ListNeedsMatrixError},
        {"x given y of no list", STEP_X_GIVEN_Y_LIST, "(1,2)", "x<3", ListNeedsMatrixError},
        {"condition without a variable", STEP_SELECT_IN_LIST, "(1,2)", "1>0", BadSelectInListError},
        {"element without a value", STEP_SELECT_IN_LIST, "(1,y)", "x>0", BadSelectInListError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several rows share a code and the log keeps growing, so each row checks for exactly one
        // more alert than before it.
        const size_t before = AlertsOf(c.code);
        EXPECT_EQ(Op(c.kind, c.acc, c.list), "none");
        EXPECT_EQ(AlertsOf(c.code), before + 1);
    }
}

TEST_F(ListOps, AppendingReplacesTheLoneStartingPlaceholder) {
    OwnedObj list(ListAppend(ReadList("[?]"), test::ReadBound("x")));
    EXPECT_EQ(test::WriteExpr(list.get()), "(x)");
    // release() gives up the list before the call, so it is not owned twice while ListAppend
    // works, and reset() takes over whatever list comes back.
    list.reset(ListAppend(list.release(), test::ReadBound("2")));
    EXPECT_EQ(test::WriteExpr(list.get()), "(x,2)");
    EXPECT_TRUE(ListContains(GetSubObj(list.get(), 0), list.get()));
    const OwnedObj three(test::ReadBound("3"));
    EXPECT_FALSE(ListContains(three.get(), list.get()));
}

} // namespace
} // namespace qv

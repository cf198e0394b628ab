#include "dispatch/test_keys.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/take.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/math_dump.h"
#include "support/notebook_files.h"
#include "support/thrown_code.h"

namespace qv {
namespace {

using test::DescribeRows;
using test::NotebookFixtureText;
using test::ReadNotebookText;
using test::ThrownCode;

// F1 to F32 have the key codes 384 to 415.
constexpr int32_t F2 = 385;

TEST(NotebookTestKeys, RandomValuesRepeatFromTheStart) {
    ResetTestRandom();
    std::vector<int32_t> first;
    for (int i = 0; i < 50; ++i) {
        first.push_back(TestRandom());
        EXPECT_GE(first.back(), -32768);
        EXPECT_LE(first.back(), 32767);
    }
    ResetTestRandom();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(TestRandom(), first[static_cast<size_t>(i)]);
    }
    EXPECT_NE(first[0], first[1]);
}

TEST(NotebookTestKeys, TheSequenceSwitchesTheKeysOn) {
    ASSERT_FALSE(TestKeysOn());
    EXPECT_EQ(CheckTestKeySequence(F2), 0);
    // One wrong letter in the middle starts the sequence again.
    for (const char c : std::string("quombXerz")) {
        EXPECT_EQ(CheckTestKeySequence(c), 0);
    }
    EXPECT_FALSE(TestKeysOn());
    for (const char c : std::string(TEST_KEY_SEQUENCE)) {
        EXPECT_EQ(CheckTestKeySequence(c), 0);
    }
    EXPECT_TRUE(TestKeysOn());
    // F5 is the memory exercise, which changes nothing; a letter is not consumed.
    EXPECT_EQ(CheckTestKeySequence(388), 1);
    EXPECT_EQ(CheckTestKeySequence('a'), 0);
}

TEST(NotebookTestKeys, ActionSixSwitchesThePlaceholderDropOn) {
    _takeDropEnabled = 0;
    RunTestAction(5);
    EXPECT_EQ(_takeDropEnabled, 0);
    RunTestAction(6);
    EXPECT_EQ(_takeDropEnabled, 1);
    _takeDropEnabled = 0;
}

class NotebookTestRunner : public test::NotebookFileTest {
protected:
    // A fixture read and made ready as opening it does.
    static std::unique_ptr<Notebook> Open(const std::string& text) {
        auto notebook = ReadNotebookText(text);
        notebook->makeCurrent();
        // Opening starts an undo record before the knowledge rebuild declares names.
        UndoReset();
        RebuildKnowledge(notebook->root);
        return notebook;
    }
};

TEST_F(NotebookTestRunner, SelfTestPassesAndDeletesTheExpectedRow) {
    auto notebook = Open(NotebookFixtureText("selftest.pld"));
    RunTestAction(7);
    EXPECT_TRUE(alerts.entries().empty());
    EXPECT_EQ(DescribeRows(notebook->root), "0 Q\n0 A (+ (i 1) (i 2))\n"
                                            "1 C (= (+ (i 1) (i 2)) (i 3))\n");
}

TEST_F(NotebookTestRunner, WrongExpectedRowFails) {
    auto notebook = Open(NotebookFixtureText("selftest_wrong.pld"));
    EXPECT_EQ(ThrownCode([] { RunTestAction(7); }), TestFailedError);
    // The produced rows stay for inspection.
    EXPECT_EQ(SubObjCount(notebook->root), FirstProp(notebook->root) + 4);
}

TEST_F(NotebookTestRunner, FunctionKeysReachTheTestActionsOnceTheKeysAreOn) {
    auto notebook = Open("~v356 200\n~w143 5 289 549 0 0 0 0 ~A(x+y)~p0\n0 ~e\n");
    MathObj sum = GetSubObj(GetSubObj(notebook->root, FirstProp(notebook->root) + 2), 0);
    ASSERT_EQ(ObjType(sum), OBJ_SUM);
    UnselectAll();
    SelectObj(GetSubObj(sum, 0), SEL_WHOLE);
    for (const char c : std::string(TEST_KEY_SEQUENCE)) {
        (void)CheckTestKeySequence(c);
    }
    ASSERT_TRUE(TestKeysOn());
    ResetTestRandom();
    notebook->keyDown(F2);
    // A random integer (negative ones are negations of their magnitude).
    const std::string value = test::DumpObj(GetSubObj(sum, 0));
    EXPECT_NE(value.find("(i "), std::string::npos);
    EXPECT_EQ(ObjType(GetSubObj(sum, 1)), OBJ_VAR);
    // The same presses from the start give the same value.
    ResetTestRandom();
    UnselectAll();
    SelectObj(GetSubObj(sum, 1), SEL_WHOLE);
    notebook->keyDown(F2);
    EXPECT_EQ(test::DumpObj(GetSubObj(sum, 1)), value);
}

// The self test's notebook with its "#Simplify" directive naming `command` and `cases` in
// place of its one case.
std::string TestNotebook(const std::string& command, const std::string& cases) {
    std::string text = NotebookFixtureText("selftest.pld");
    text.replace(text.find("Simplify"), 8, command);
    const size_t first = text.find("~A(");
    text.replace(first, text.rfind("~e") - first, cases);
    return text;
}

struct CommandCase {
    const char* command;
    // The case's rows after the directive, in the file's text, up to the expected row.
    const char* line;
    // The expected row's expression, and one the command does not give.
    const char* expected;
    const char* wrong;
    // The rows once the case passed: the expected row deleted, the produced one kept.
    const char* after;
};

// Each command's own result: Calculate gives a real where Simplify keeps 1/4, Transform uses a
// transformation rule, Substitute puts an equation's right side in the selected target.
const CommandCase COMMAND_CASES[] = {
    {"Calculate", "~A(1/8+1/8)~p0\n0 ", "1/8+1/8=0.25", "1/8+1/8=0.5",
     "0 Q\n0 A (+ (/ (i 1) (i 8)) (/ (i 1) (i 8)))\n"
     "1 C (= (+ (/ (i 1) (i 8)) (/ (i 1) (i 8))) (r 0.25))\n"},
    {"Transform", "~Ht(f(?a)):(g(?a))~p0\n0 ~A(f(3))~p0\n0 ", "f(3)=g(3)", "f(3)=f(3)",
     "0 Q\n1 V (' \"g\")\n1 V (' \"f\")\n0 H (; (v f) (` a)) (; (v g) (` a))\n"
     "0 A (; (v f) (i 3))\n1 C (= (; (v f) (i 3)) (; (v g) (i 3)))\n"},
    {"Substitute", "~A(y=x^2)~p0\n0 ~A(x=a+b)~p0\n255 ~A(x)~p0\n255 ", "y=(a+b)^2", "y=x^2",
     "0 Q\n1 V (' \"b\")\n1 V (' \"a\")\n1 V (' \"x\")\n1 V (' \"y\")\n"
     "0 A (= (v y) (^ (v x) (i 2)))\n255 A (= (v x) (+ (v a) (v b)))\n255 A (v x)\n"
     "1 C (= (v y) (^ (+ (v a) (v b)) (i 2)))\n"},
};

std::string CaseRows(const CommandCase& c, const char* expected) {
    return std::string(c.line) + "~A(" + expected + ")~p0\n0 ";
}

TEST_F(NotebookTestRunner, RunsCalculateTransformAndSubstitute) {
    for (const CommandCase& c : COMMAND_CASES) {
        SCOPED_TRACE(c.command);
        auto notebook = Open(TestNotebook(c.command, CaseRows(c, c.expected)));
        EXPECT_EQ(ThrownCode([] { RunTestAction(7); }), 0);
        EXPECT_TRUE(alerts.entries().empty());
        EXPECT_EQ(DescribeRows(notebook->root), c.after);
    }
}

TEST_F(NotebookTestRunner, CalculateTransformAndSubstituteFailOnAWrongExpectedRow) {
    for (const CommandCase& c : COMMAND_CASES) {
        SCOPED_TRACE(c.command);
        auto notebook = Open(TestNotebook(c.command, CaseRows(c, c.wrong)));
        EXPECT_EQ(ThrownCode([] { RunTestAction(7); }), TestFailedError);
    }
}

TEST_F(NotebookTestRunner, CasesNeedAKnownCommandAndTheirRows) {
    constexpr const char* HEAD = "~v356 200\n~w143 5 289 549 0 0 0 0 ";
    const std::string unknown =
        NotebookFixtureText("selftest.pld")
            .replace(NotebookFixtureText("selftest.pld").find("Simplify"), 8, "Frobnicate");
    auto notebook = Open(unknown);
    EXPECT_EQ(ThrownCode([&] { RunNotebookTest(notebook->root); }), 4321);
    // A case without a row after it fails.
    auto lone = Open(std::string(HEAD) + "~A(1+2)~p0\n0 ~e\n");
    EXPECT_EQ(ThrownCode([&] { RunNotebookTest(lone->root); }), TestFailedError);
}

} // namespace
} // namespace qv

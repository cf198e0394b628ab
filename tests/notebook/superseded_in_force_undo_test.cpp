// A row brought into force takes over the definition of an older row of its theory, which
// leaves force as part of the same command: Undo gives back both flags as they were, the one
// taken over included, and Undo again the change.

#include <string>

#include <gtest/gtest.h>

#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/notebook.h"
#include "notebook/undo.h"
#include "support/notebook_files.h"

namespace qv {
namespace {

constexpr const char* SUPERSEDED_HEADER = "~v356 200\n"
                                          "~w143 5 500 720 0 0 0 0 ~V?f0 (g)~p0\n"
                                          "0 ~V?v0 (x)~p0\n"
                                          "0 ~V?v0 (y)~p0\n";

struct Superseded {
    const char* what;
    // Rows after the declarations; the row `made` (counted from the first row after them) is
    // brought into force and takes over from the row `taken`, which is in force.
    const char* rows;
    int32_t made;
    int32_t taken;
};

constexpr Superseded CASES[] = {
    {"a statement over a later one", "0 ~A(y=1)~p0\n0 ~A(y=2)~p0\n0 ~d~e\n", 0, 1},
    {"a statement over an earlier one", "0 ~A(y=3)~p0\n0 ~d~A(y=4)~p0\n0 ~e\n", 1, 0},
    {"a value table over a statement",
     "0 ~A(g(?x)=?x^2)~p0\n0 ~d~NR1 1 0 1 3 ? ? ? ?\n1\n2\n5\n(g(x))~p0\n0 ~e\n", 1, 0},
};

class SupersededInForceUndo : public test::NotebookFileTest {};

TEST_F(SupersededInForceUndo, UndoGivesTheRowTakenOverBackInForce) {
    for (const Superseded& c : CASES) {
        SCOPED_TRACE(c.what);
        const auto notebook = test::ReadNotebookText(std::string(SUPERSEDED_HEADER) + c.rows);
        ASSERT_NE(notebook, nullptr);
        const int32_t first = FirstProp(notebook->root) + 3;
        MathObj made = GetSubObj(notebook->root, first + c.made);
        MathObj taken = GetSubObj(notebook->root, first + c.taken);
        RebuildKnowledge(notebook->root);
        ASSERT_FALSE(IsInForce(made));
        ASSERT_TRUE(IsInForce(taken));
        const std::string before = test::SavedRowsText(*notebook);

        UndoReset();
        (void)SetStatementWorkingForUndo(made, true, true);
        ASSERT_TRUE(IsInForce(made));
        ASSERT_FALSE(IsInForce(taken));
        const std::string after = test::SavedRowsText(*notebook);

        DoUndo();
        EXPECT_FALSE(IsInForce(made));
        EXPECT_TRUE(IsInForce(taken));
        EXPECT_EQ(test::SavedRowsText(*notebook), before);
        DoUndo();
        EXPECT_TRUE(IsInForce(made));
        EXPECT_FALSE(IsInForce(taken));
        EXPECT_EQ(test::SavedRowsText(*notebook), after);
        UndoReset();
    }
}

// Two rows in force for y, as a file may hold them, and a command that changed another row:
// Undo's knowledge rebuild reads both and takes neither out of force, so the notebook comes
// back exactly as the command found it; the next command's rebuild settles them, for its own
// Undo to give back.
TEST_F(SupersededInForceUndo, TheRebuildAfterAnUndoLeavesTwoRowsInForceAsTheRecordHasThem) {
    const auto notebook = test::ReadNotebookText(
        std::string(SUPERSEDED_HEADER) + "0 ~A(y=5)~p0\n0 ~d~A(y=6)~p0\n0 ~d~A(x+1)~p0\n0 ~e\n");
    ASSERT_NE(notebook, nullptr);
    const int32_t first = FirstProp(notebook->root) + 3;
    MathObj older = GetSubObj(notebook->root, first);
    MathObj newer = GetSubObj(notebook->root, first + 1);
    MathObj edited = GetSubObj(notebook->root, first + 2);
    const std::string before = test::SavedRowsText(*notebook);

    UndoReset();
    MathObj expr = StatementExpr(edited);
    UndoSave(ParentOf(expr), IndexInParent(expr));
    SetSubObj(ParentOf(expr), IndexInParent(expr), NewIntObj(2));
    DoUndo();
    EXPECT_TRUE(IsInForce(older));
    EXPECT_TRUE(IsInForce(newer));
    EXPECT_EQ(test::SavedRowsText(*notebook), before);

    UndoReset();
    RebuildKnowledge(notebook->root);
    EXPECT_FALSE(IsInForce(older));
    EXPECT_TRUE(IsInForce(newer));
    DoUndo();
    EXPECT_EQ(test::SavedRowsText(*notebook), before);
    UndoReset();
}

} // namespace
} // namespace qv

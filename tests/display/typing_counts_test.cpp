// What one typed key costs in a large notebook, counted: the rows laid out again and the rows
// the cascade of the change looks at must not grow with the notebook.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/layout_fixture.h"
#include "display/layout_notebook.h"
#include "display/theory_layout.h"
#include "math/conclusions.h"
#include "math/dependents.h"
#include "math/numbers.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/expr_text.h"
#include "support/key_session.h"

namespace qv {
namespace {

constexpr int32_t ROWS = 20'000;

class TypingCounts : public test::LayoutTest {
protected:
    TypingCounts() {
        ClearCurrentNotebook();
        notebook->settings = settings;
        notebook->makeCurrent();
        UndoReset();
    }
    ~TypingCounts() override {
        UndoReset();
        notebook.reset();
        ClearCurrentNotebook();
        _curPort = nullptr;
    }
    TypingCounts(const TypingCounts&) = delete;
    TypingCounts& operator=(const TypingCounts&) = delete;
    TypingCounts(TypingCounts&&) = delete;
    TypingCounts& operator=(TypingCounts&&) = delete;

    MathObj AddRow(const std::string& text) {
        const MathObj row = NewStatementObj(test::ReadExpr(text));
        AppendRow(row, notebook->root);
        return row;
    }

    // Laid out on the measuring port, as a window lays it out after each key.
    void Layout() { LayoutNotebook(*port, *notebook); }

    std::unique_ptr<Notebook> notebook = std::make_unique<Notebook>();
    test::DeclineDeclarations noDeclarations;
};

// Keys typed at the end of the last of 20,000 rows: each lays out only the rows of its own
// line (at most 3), and the cascade looks only at the rows derived from the edited one, which
// here are two conclusions and one derived from the first of them.
TEST_F(TypingCounts, AKeyAtTheLastRowLaysOutItsRowAndVisitsOnlyItsDependents) {
    std::vector<MathObj> rows;
    for (int32_t i = 1; i <= ROWS; ++i) {
        const std::string n = std::to_string(i);
        rows.push_back(AddRow("x+" + n + "=" + n + "*y"));
    }
    MathObj edited = rows.back();
    // Conclusions of the last row, early in the notebook, and one of the first conclusion.
    MathObj first = rows[10];
    MathObj second = rows[20];
    MathObj third = rows[30];
    txconc(first, edited);
    txconc(second, edited);
    txconc(third, first);
    Layout();
    const int32_t height = Blk(notebook->root).box[BOX_BOTTOM] - Blk(notebook->root).box[BOX_TOP];

    UnselectAll();
    SelectObj(GetSubObj(edited, 0), SEL_WHOLE);
    // The first key marks the conclusions out of date, which lays them out again once.
    test::TypeKeys("+");
    Layout();
    for (const char key : std::string("zq")) {
        const uint64_t laidOut = TheoryRowsLaidOut();
        const uint64_t visits = CascadeHolderVisits();
        test::TypeKeys(std::string(1, key));
        Layout();
        EXPECT_LE(TheoryRowsLaidOut() - laidOut, 3U) << key;
        EXPECT_GE(CascadeHolderVisits() - visits, 1U) << key;
        EXPECT_LE(CascadeHolderVisits() - visits, 3U * 3U) << key;
    }
    EXPECT_TRUE(IsOutOfDate(first));
    EXPECT_TRUE(IsOutOfDate(second));
    EXPECT_TRUE(IsOutOfDate(third));
    EXPECT_EQ(test::DumpObj(GetSubObj(edited, 0)),
              R"((+ (= (+ (' "x") (i 20000)) (* (i 20000) (' "y"))) (' "zq")))");
    // The rows below the first keep their places, and the notebook its height.
    EXPECT_EQ(Blk(notebook->root).box[BOX_BOTTOM] - Blk(notebook->root).box[BOX_TOP], height);
}

// An edit high in the notebook lays out its row, and the rows below only move when its
// height changes: they keep their layout, one line lower, as laying everything out gives.
TEST_F(TypingCounts, RowsBelowAnEditMoveWithoutBeingLaidOut) {
    std::vector<MathObj> rows;
    for (int32_t i = 1; i <= 300; ++i) {
        rows.push_back(AddRow("a+" + std::to_string(i)));
    }
    Layout();
    const int32_t lastTop = Blk(rows.back()).box[BOX_TOP];
    const int32_t width = Blk(notebook->root).box[BOX_RIGHT] - Blk(notebook->root).box[BOX_LEFT];

    // A taller expression in the third row: the rows below move down by what it grew.
    MathObj edited = rows[2];
    const int32_t before = Blk(edited).box[BOX_BOTTOM] - Blk(edited).box[BOX_TOP];
    UnselectAll();
    SelectObj(GetSubObj(edited, 0), SEL_WHOLE);
    const uint64_t laidOut = TheoryRowsLaidOut();
    test::TypeKeys("/2");
    Layout();
    EXPECT_LE(TheoryRowsLaidOut() - laidOut, 3U * 2U);
    const int32_t grown = Blk(edited).box[BOX_BOTTOM] - Blk(edited).box[BOX_TOP] - before;
    EXPECT_GT(grown, 0);
    EXPECT_EQ(Blk(rows.back()).box[BOX_TOP], lastTop + grown);

    // A row far wider than the rest widens the notebook; taken back, the width comes back.
    MathObj wide = rows[5];
    UnselectAll();
    SelectObj(GetSubObj(wide, 0), SEL_WHOLE);
    test::TypeKeys("+" + std::string(60, 'w'));
    Layout();
    EXPECT_GT(Blk(notebook->root).box[BOX_RIGHT] - Blk(notebook->root).box[BOX_LEFT], width);
    SetSubObj(wide, 0, test::ReadExpr("a+6"));
    InvalObj(GetSubObj(wide, 0));
    Layout();
    EXPECT_EQ(Blk(notebook->root).box[BOX_RIGHT] - Blk(notebook->root).box[BOX_LEFT], width);
    // (The test build lays every row out again after each partial layout and compares.)
}

} // namespace
} // namespace qv

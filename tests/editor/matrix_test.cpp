/*
 * Checks matrix structure without any drawing: cell addressing, replacing rows and columns,
 * copying out a block, inheriting display settings, and the placeholder contents of new matrices
 * and script frames. Most matrix cases start from cells whose text names their first position, so
 * a dump shows where a cell has gone. Replacing rows or columns returns the matrix to go on with,
 * and the checks after such a call use that result. Selections held by the current edit context
 * are expected to follow it.
 */
#include "editor/matrix.h"

#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace qv {
namespace {

using test::dump;
using test::EditScope;
using test::ExprPtr;
using test::plain;
using test::word;

// A rows x columns plain matrix whose cells hold "rc" (row and column digits).
Owned<eSimpMatrix> numbered(int32_t rows, int32_t columns) {
    auto m = oMake<eSimpMatrix>(rows, columns);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            // Both indices must stay below 10 for the text to remain two digits; "12" is row 1,
            // column 2.
            m->setCell(r, c, plain(word(std::to_string(r) + std::to_string(c))));
        }
    }
    return m;
}

TEST(Matrix, CellsAreSlotsRowByRow) {
    const ExprPtr m(numbered(2, 3));
    auto* matrix = static_cast<eMatrix*>(m.get());
    // With three columns, row 1 column 0 is slot 1 * 3 + 0 = 3.
    EXPECT_EQ(matrix->getCell(1, 0), matrix->getSlot(3));
    // A row past the end or a negative column gives null rather than a neighbouring slot.
    EXPECT_EQ(matrix->getCell(2, 0), nullptr);
    EXPECT_EQ(matrix->getCell(0, -1), nullptr);
    eSelection whole;
    matrix->getWholeSelection(whole);
    // Columns come before rows in a selection, the reverse of getCell, and both ends are
    // exclusive.
    EXPECT_EQ(whole, (eSelection{matrix, 0, 3, 0, 2}));
}

TEST(Matrix, ReplacingColumnsMovesCellsAndRecords) {
    auto mOwned = numbered(2, 3);
    auto* m = mOwned.get();
    const ExprPtr root(plain(std::move(mOwned)));
    EditScope scope(root.get());
    eAddSelection(m, 0, 3, 0, 2);
    // Column 1 gives way to two new ones, so the width is 3 - 1 + 2 = 4 and the former column 2
    // becomes column 3.
    eMatrix* result = m->replaceColumns(1, 2, 2);
    EXPECT_EQ(result->columnCount(), 4);
    EXPECT_EQ(root->getSlot(0), result);
    // The inserted cells are filled here so that the dump below has known contents.
    result->setCell(0, 1, plain());
    result->setCell(0, 2, plain());
    result->setCell(1, 1, plain());
    result->setCell(1, 2, plain());
    EXPECT_EQ(dump(result), "M2x4(S(W'00') S() S() S(W'02') S(W'10') S() S() S(W'12'))");
    ASSERT_EQ(scope.context.records().size(), 1U);
    // The record changes owner but keeps columns 0 to 3, although the matrix is now four wide.
    EXPECT_EQ(scope.context.records()[0], (eSelection{result, 0, 3, 0, 2}));
}

TEST(Matrix, ReplacingRowsCutsLinksLeavingTheMovedCells) {
    auto mOwned = numbered(3, 1);
    auto* m = mOwned.get();
    auto outsideOwned = plain(word("o"));
    auto* outside = outsideOwned.get();
    const ExprPtr root(plain(std::move(mOwned), oMake<eBox>(std::move(outsideOwned))));
    // Links the last cell to a string outside the matrix. Row 2 survives the call below, so the
    // link is cut because its cell moves, not because it is deleted.
    static_cast<eString*>(m->getCell(2, 0))->joinRing(outside);
    // Replacing the range 0 to 1 with zero rows is a plain deletion of the first row.
    eMatrix* result = m->replaceRows(0, 1, 0);
    EXPECT_EQ(dump(result), "M2x1(S(W'10') S(W'20'))");
    EXPECT_FALSE(outside->isLinked());
}

TEST(Matrix, DisplayMatricesCopyTheirModel) {
    // Without a model both alignments start at 1.
    eDxMatrix model(1, 1, nullptr);
    EXPECT_EQ(model.verticalAlignment, 1);
    EXPECT_EQ(model.horizontalAlignment, 1);
    model.tight = 1;
    model.verticalRules[2] = 5;
    model.colour = 9;
    // The size comes from the arguments, 2x2 here, while the settings come from the 1x1 model.
    const eDxMatrix made(2, 2, &model);
    EXPECT_EQ(made.tight, 1);
    EXPECT_EQ(made.verticalRules[2], 5U);
    EXPECT_EQ(made.colour, 9);
}

TEST(Matrix, ExtractCopiesABlock) {
    const ExprPtr m(numbered(3, 3));
    const ExprPtr block(m->extract({m.get(), 1, 3, 0, 2}));
    EXPECT_EQ(dump(block.get()), "M2x2(S(W'01') S(W'02') S(W'11') S(W'12'))");
    // An empty column range yields null, not a matrix without columns.
    EXPECT_EQ(m->extract({m.get(), 1, 1, 0, 2}), nullptr);
}

TEST(Matrix, PlaceholderMatrix) {
    const ExprPtr m(eNewPlaceholderMatrix(2, 3));
    EXPECT_EQ(dump(m.get()), "M2x3(S(W'?') S(W'?') S(W'?') S(W'?') S(W'?') S(W'?'))");
}

TEST(ScriptFrames, PlaceholdersWhereTheCommandAsks) {
    struct Case {
        const char* name;
        int32_t command;
        // With -1 no slot index matches, which leaves slot 1, the base, as the sole placeholder.
        int32_t placeholderSlot; // besides the base
    };
    constexpr Case CASES[] = {{"pre-subscript", 0x4206, 6},
                              {"lower limit", 0x4207, 4},
                              {"upper limit", 0x4208, 5},
                              {"base only", 0x4209, -1}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const ExprPtr frame(eNewScriptFrame(c.command));
        EXPECT_EQ(static_cast<eTemplate*>(frame.get())->option, SCRIPT_FRAME_OPTION);
        // Must stop the test on a mismatch, because the loop reads every slot up to this count.
        ASSERT_EQ(frame->slotCount(), SCRIPT_FRAME_SLOTS);
        for (int32_t i = 0; i < SCRIPT_FRAME_SLOTS; ++i) {
            const bool placeholder = i == 1 || i == c.placeholderSlot;
            EXPECT_EQ(dump(frame->getSlot(i)), placeholder ? "S(W'?')" : "S()") << i;
        }
    }
    EXPECT_EQ(eSSScriptSlotsForOption(SCRIPT_FRAME_OPTION), SCRIPT_FRAME_SLOTS);
    EXPECT_EQ(eSSScriptSlotsForOption(0), 3);
    EXPECT_EQ(eSSScriptSlotsForOption(SCRIPT_NO_RIGHT), 1);
}

} // namespace
} // namespace qv

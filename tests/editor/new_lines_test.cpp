// Return and the field key: words split, templates grow a display matrix, matrices grow rows
// and columns, and expandable templates stop growing at their option bits.

#include <gtest/gtest.h>

#include "editor/edit_commands.h"
#include "editor/edit_undo.h"
#include "editor_fixture.h"
#include "support/bell_count.h"

namespace qv::test {
namespace {

// Builds small expression trees, sends them Return or the field key through kEditCommand, and
// compares the dumped tree with the expected text. The tests on a plain line use LinesEdited,
// which ties a header to an EditScope; the comment test sets up both by hand. Each test opens its
// scope before adding a selection record, since the command acts on the current records, and drops
// the undo state when it is done.
constexpr int32_t NEW_LINE = 0x6603;
constexpr int32_t NEW_FIELD = 0x6604;

// The header is declared before the scope, so the scope is built on a finished tree and destroyed
// before it. The destructor body runs ahead of both, so undo is forgotten while the tree still
// exists.
struct LinesEdited {
    explicit LinesEdited(Owned<eSimpString> content)
        : header(oMake<eHeader>(std::move(content), nullptr))
        , scope(header.get()) {}
    ~LinesEdited() { eForgetUndo(); }
    LinesEdited(const LinesEdited&) = delete;
    LinesEdited& operator=(const LinesEdited&) = delete;
    LinesEdited(LinesEdited&&) = delete;
    LinesEdited& operator=(LinesEdited&&) = delete;

    [[nodiscard]] eExpr* line() const { return header->getSlot(0); }
    [[nodiscard]] std::string text() const { return dump(line()); }
    [[nodiscard]] const std::vector<eSelection>& records() const { return scope.context.records(); }
    ExprPtr header;
    EditScope scope;
};

TEST(NewLines, ReturnInANumeratorGrowsATightMatrixThenItsRows) {
    LinesEdited e(plain(oMake<eFraction>(plain(word("ab")), plain(word("c")))));
    // The slots lead from the fraction to its numerator string to the word, with the caret between
    // a and b.
    eAddSelection(e.line()->getSlot(0)->getSlot(0)->getSlot(0), 1, 1, 0, 0);
    kEditCommand(NEW_LINE, UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(T0012(S(X2x1(S(W'a') S(W'b'))) S(W'c')))");
    const auto* matrix =
        static_cast<const eDxMatrix*>(e.line()->getSlot(0)->getSlot(0)->getSlot(0));
    EXPECT_EQ(matrix->tight, 1);
    ASSERT_EQ(e.records().size(), 1U);
    EXPECT_EQ(e.records()[0].owner, matrix->getSlot(1));
    // The caret is now in the second row, before b, so this Return puts an empty row between the
    // two letters.
    kEditCommand(NEW_LINE, UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(T0012(S(X3x1(S(W'a') S() S(W'b'))) S(W'c')))");
}

TEST(NewLines, ReturnOverWholeRowsLeavesOneRow) {
    LinesEdited e(plain(eNewPlaceholderMatrix(2, 2)));
    // The first pair is the column range and the second the row range, so this record covers all
    // four cells.
    eAddSelection(e.line()->getSlot(0), 0, 2, 0, 2);
    kEditCommand(NEW_LINE, UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(M1x2(S() S(W'?')))");
}

TEST(NewLines, TheFieldKeyAddsAColumnOrMovesTheRestToTheNextCell) {
    {
        LinesEdited e(plain(eNewPlaceholderMatrix(2, 2)));
        // Slot 1 is the last column of row 0, so there is no next cell and a column is added. The
        // new cell in the caret's row stays empty, while the one in row 1 gets a placeholder.
        eAddSelection(e.line()->getSlot(0)->getSlot(1)->getSlot(0), 1, 1, 0, 0);
        kEditCommand(NEW_FIELD, UNDO_COMMAND);
        EXPECT_EQ(e.text(), "S(M2x3(S(W'?') S(W'?') S() S(W'?') S(W'?') S(W'?')))");
    }
    {
        LinesEdited e(plain(eNewPlaceholderMatrix(2, 2)));
        eExpr* cell = e.line()->getSlot(0)->getSlot(0);
        cell->setSlot(0, word("ab"));
        eAddSelection(cell->getSlot(0), 1, 1, 0, 0);
        kEditCommand(NEW_FIELD, UNDO_COMMAND);
        // The 21 characters stop right after b, so the check leaves open what follows it in the
        // second cell.
        EXPECT_EQ(e.text().substr(0, 21), "S(M2x2(S(W'a') S(W'b'");
        ASSERT_EQ(e.records().size(), 1U);
        const eSelection& r = e.records()[0];
        EXPECT_EQ(r.owner, e.line()->getSlot(0)->getSlot(1));
        EXPECT_EQ(r.start, 0);
        EXPECT_EQ(r.end, r.owner->slotCount());
    }
}

Owned<eTensor> tensorOf(int32_t slots) {
    auto tensor = oMake<eTensor>(nullptr, slots);
    for (int32_t i = 0; i < slots; ++i) {
        tensor->setSlot(i, plain(word("x")));
    }
    return tensor;
}

TEST(NewLines, ATensorStopsGrowingAtEightSlots) {
    LinesEdited e(plain(tensorOf(8)));
    eAddSelection(e.line()->getSlot(0)->getSlot(3), 0, 0, 0, 1);
    const std::string before = e.text();
    BellCount bells;
    kEditCommand(NEW_FIELD, UNDO_COMMAND);
    EXPECT_EQ(bells.rings, 1);
    EXPECT_EQ(e.text(), before);
    // The same key with three slots shows that the refusal above comes from the count: here a
    // fourth slot appears.
    LinesEdited small(plain(tensorOf(3)));
    eAddSelection(small.line()->getSlot(0)->getSlot(1), 0, 0, 0, 1);
    kEditCommand(NEW_FIELD, UNDO_COMMAND);
    EXPECT_EQ(small.line()->getSlot(0)->slotCount(), 4);
}

TEST(NewLines, ReturnAtTheTopOfACommentMakesATable) {
    auto paragraph = oMake<eDxString>(0, nullptr);
    eString* s = paragraph->replaceRange(0, 0, 1);
    s->setSlot(0, word("abcd"));
    const ExprPtr header(oMake<eHeader>(std::move(paragraph), nullptr));
    EditScope scope(header.get());
    eAddSelection(header->getSlot(0)->getSlot(0), 2, 2, 0, 0);
    kEditCommand(NEW_LINE, UNDO_COMMAND);
    // The cells are D strings like the paragraph that was split, not the S strings a numerator
    // gets.
    EXPECT_EQ(dump(header->getSlot(0)), "D(X2x1(D(W'ab') D(W'cd')))");
    eForgetUndo();
}

} // namespace
} // namespace qv::test

// Editing cell blocks: typing over blocks, deleting rows, columns and cells, joining cells,
// and tiling a matrix over a block.

#include <gtest/gtest.h>

#include "base/command_codes.h"
#include "editor/edit_commands.h"
#include "editor/edit_undo.h"
#include "editor_fixture.h"

namespace qv::test {
namespace {

// Holds a header around the test content and an edit scope on that header. The scope is declared
// after the header because it is built from the header's pointer, and it is therefore also
// destroyed first. The accessors assume the shape that numbered() builds.
struct MatrixEdited {
    explicit MatrixEdited(Owned<eSimpString> content)
        : header(oMake<eHeader>(std::move(content), nullptr))
        , scope(header.get()) {}
    // The body runs before the members are destroyed, so the undo state is dropped while the
    // header and scope still exist.
    ~MatrixEdited() { eForgetUndo(); }
    MatrixEdited(const MatrixEdited&) = delete;
    MatrixEdited& operator=(const MatrixEdited&) = delete;
    MatrixEdited(MatrixEdited&&) = delete;
    MatrixEdited& operator=(MatrixEdited&&) = delete;

    [[nodiscard]] eExpr* line() const { return header->getSlot(0); }
    // The cast is unchecked and holds only while slot 1 of the line is a matrix. Backspacing over
    // "a", for example, moves the matrix to slot 0.
    [[nodiscard]] eMatrix* matrix() const { return static_cast<eMatrix*>(line()->getSlot(1)); }
    [[nodiscard]] std::string text() const { return dump(line()); }
    [[nodiscard]] const std::vector<eSelection>& records() const { return scope.context.records(); }
    ExprPtr header;
    EditScope scope;
};

// "a", a matrix of the given size whose cells hold 1, 2, 3 ..., then "b".
Owned<eSimpString> numbered(int32_t rows, int32_t columns) {
    auto m = oMake<eSimpMatrix>(rows, columns);
    for (int32_t i = 0; i < rows * columns; ++i) {
        // Slots run row by row, so a 2x2 matrix reads 1 2 over 3 4.
        m->setSlot(i, plain(word(std::to_string(i + 1))));
    }
    return plain(word("a"), std::move(m), word("b"));
}

TEST(MatrixEditing, TypingOverABlockFillsEveryCellWithACaretEach) {
    {
        // A whole row becomes one new row of the typed character.
        MatrixEdited e(numbered(2, 2));
        // The first pair is a column range and the second a row range, both with exclusive ends:
        // columns 0 and 1 of row 0.
        eAddSelection(e.matrix(), 0, 2, 0, 1);
        e.scope.type("x");
        EXPECT_EQ(e.text(), "S(W'a' M2x2(S(W'x') S(W'x') S(W'3') S(W'4')) W'b')");
        EXPECT_EQ(e.records().size(), 2U);
    }
    {
        // An inner block keeps its cells.
        MatrixEdited e(numbered(3, 3));
        // Columns 0 and 1 of rows 0 and 1 are the cells 1, 2, 4 and 5, hence four carets
        // afterwards.
        eAddSelection(e.matrix(), 0, 2, 0, 2);
        kEditCommand(0x0F00 + 'x', UNDO_COMMAND);
        EXPECT_EQ(e.text(), "S(W'a' M3x3(S(W'x') S(W'x') S(W'3') S(W'x') S(W'x') S(W'6') S(W'7') "
                            "S(W'8') S(W'9')) W'b')");
        EXPECT_EQ(e.records().size(), 4U);
    }
}

TEST(MatrixEditing, TypingOverTheWholeMatrixReplacesIt) {
    MatrixEdited e(numbered(2, 2));
    eAddSelection(e.matrix(), 0, 2, 0, 2);
    // The typed character is added to 0x0F00 to form the command code. Once the matrix is gone,
    // the new character fuses with its neighbours into the single word "axb".
    kEditCommand(0x0F00 + 'x', UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(W'axb')");
}

TEST(MatrixEditing, BackspaceOnTheLeftEdgeColumnCaretReachesTheParent) {
    MatrixEdited e(numbered(2, 2));
    // An empty column range, 0 to 0, over both rows is a caret at the matrix's left edge.
    eAddSelection(e.matrix(), 0, 0, 0, 2);
    kEditCommand(CMD_DELETE_BACKWARD, UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(M2x2(S(W'1') S(W'2') S(W'3') S(W'4')) W'b')");
}

TEST(MatrixEditing, RemovingColumnsOfAOneRowMatrixDownToOneCellDissolvesIt) {
    MatrixEdited e(numbered(1, 2));
    // Column 1 holds the 2. Removing it leaves one cell, whose word moves into the line but stays
    // separate from "a" and "b".
    eAddSelection(e.matrix(), 1, 2, 0, 1);
    kEditCommand(CMD_DELETE_BACKWARD, UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(W'a' W'1' W'b')");
}

TEST(MatrixEditing, ClearingAnInnerBlockLeavesPlaceholders) {
    MatrixEdited e(numbered(3, 3));
    // Column 1 of rows 1 and 2, the cells 5 and 8, which end up as one record apiece.
    eAddSelection(e.matrix(), 1, 2, 1, 3);
    kEditCommand(0x6116, UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(W'a' M3x3(S(W'1') S(W'2') S(W'3') S(W'4') S(W'?') S(W'6') S(W'7') "
                        "S(W'?') S(W'9')) W'b')");
    EXPECT_EQ(e.records().size(), 2U);
}

TEST(MatrixEditing, BackspaceAtTheStartOfACellJoinsItOntoTheOneBefore) {
    MatrixEdited e(numbered(1, 3));
    // The caret belongs to the word inside cell 1, not to the matrix.
    eAddSelection(e.matrix()->getSlot(1)->getSlot(0), 0, 0, 0, 0);
    kEditCommand(CMD_DELETE_BACKWARD, UNDO_COMMAND);
    EXPECT_EQ(e.text(), "S(W'a' M1x2(S(W'12') S(W'3')) W'b')");
}

TEST(MatrixEditing, AMatrixIsTiledOverABlock) {
    auto m = oMake<eSimpMatrix>(4, 5);
    for (int32_t i = 0; i < 20; ++i) {
        m->setSlot(i, plain(word("?")));
    }
    // Taken before the move below, which hands ownership of the matrix to root.
    eMatrix* target = m.get();
    const ExprPtr root(plain(std::move(m)));
    auto tile = oMake<eSimpMatrix>(1, 2);
    tile->setSlot(0, plain(word("p")));
    tile->setSlot(1, plain(word("q")));
    // The block is four columns by three rows, so the 1x2 tile repeats twice across and three
    // times down. Column 4 and row 3 lie outside it and keep their placeholders.
    target->insert({target, 0, 4, 0, 3}, std::move(tile));
    const std::string row = "S(W'p') S(W'q') S(W'p') S(W'q') S(W'?')";
    EXPECT_EQ(dump(root.get()), "S(M4x5(" + row + " " + row + " " + row +
                                    " S(W'?') S(W'?') S(W'?') S(W'?') S(W'?')))");
}

} // namespace
} // namespace qv::test

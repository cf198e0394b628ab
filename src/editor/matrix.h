#pragma once

// Matrices: a grid of cells, each holding a string. A plain matrix is a uniform grid; a
// display matrix has its own alignments, row heights, column widths and rules.

#include <array>
#include <cstdint>
#include <vector>

#include "editor/expr.h"
#include "editor/layout.h"

namespace qv {

// A matrix holds at most this many cells.
constexpr int32_t MATRIX_MAX_CELLS = 32000;
// Rule words: boundaries 0 to 7 carry rules, two bits per column or column boundary.
constexpr size_t RULE_WORD_COUNT = 8;

class eMatrix : public eExpr {
public:
    [[nodiscard]] bool isMatrix() const override { return true; }
    void getEndSelection(eSelection& out) const override;
    void getWholeSelection(eSelection& out) const override;

    [[nodiscard]] eExpr* getCell(int32_t row, int32_t column) const;
    [[nodiscard]] OwnedItem takeCell(int32_t row, int32_t column);
    void setCell(int32_t row, int32_t column, OwnedItem item);
    // Rows first..end-1 replaced by n empty rows, in a new matrix that takes this one's place.
    [[nodiscard]] eMatrix* replaceRows(int32_t first, int32_t end, int32_t n);
    [[nodiscard]] eMatrix* replaceColumns(int32_t first, int32_t end, int32_t n);

    void layout() override;
    void rescale() override;
    void selectionRect(const eSelection& selection) const override;
    void pickAt(oPoint a, oPoint b, eSelection& out) override;
    void newLine(int32_t slot) override;
    void newField(int32_t slot) override;
    // Typing over, deleting and joining cell blocks (matrix_editing.cpp).
    void keystroke() override;
    void asianKeystroke(uint16_t code) override;
    void backspace(int32_t direction) override;
    void dissolve(int32_t slot) override;
    // Fills the selected block with `item`: a string is copied into every cell, a matrix is
    // tiled over the block.
    void insert(const eSelection& selection, OwnedItem item) override;
    void exitToParent(const eSelection& a) override;
    void moveLeft(const eSelection& a) override;
    void moveRight(const eSelection& a) override;
    void moveUp(const eSelection& a) override;
    void moveDown(const eSelection& a) override;
    void caretToStart(const eSelection& a) override;
    void caretToEnd(const eSelection& a) override;
    void selectChildren(const eSelection& a) override;
    void selectParent(const eSelection& a) override;
    void selectFirstChild(const eSelection& a) override;
    // x of column boundary j and y of row boundary i from the matrix's left and top.
    [[nodiscard]] virtual int32_t columnX(int32_t j) const;
    [[nodiscard]] virtual int32_t rowY(int32_t i) const;
    // A one-column matrix whose first cell is a paragraph stacks its cells as a list.
    [[nodiscard]] bool isParagraphList() const;

    [[nodiscard]] int32_t rowCount() const { return rows; }
    [[nodiscard]] int32_t columnCount() const { return columns; }

protected:
    eMatrix(int32_t rowCount, int32_t columnCount);
    eMatrix(Cloning /*tag*/, const eMatrix& source);
    // A new empty matrix of this class and settings.
    [[nodiscard]] virtual Owned<eMatrix> sameKind(int32_t rowCount, int32_t columnCount) const = 0;
    // Copies a block into a new matrix of this class.
    [[nodiscard]] OwnedItem extractBlock(const eSelection& selection) const;

private:
    [[nodiscard]] eMatrix* replaceBlock(int32_t newRows, int32_t newColumns, bool byRows,
                                        int32_t first, int32_t end, int32_t n);

    int32_t columns = 1;
    int32_t rows = 1;
};

class eSimpMatrix final : public eMatrix {
public:
    eSimpMatrix(int32_t rowCount, int32_t columnCount);
    [[nodiscard]] OwnedItem extract(const eSelection& selection) const override;
    void encode(ExprCodeWriter& writer) const override;

protected:
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    [[nodiscard]] Owned<eMatrix> sameKind(int32_t rowCount, int32_t columnCount) const override;

private:
    eSimpMatrix(Cloning /*tag*/, const eSimpMatrix& source);
    friend class ObjectMaker;
};

class eDxMatrix final : public eMatrix {
public:
    eDxMatrix(int32_t rowCount, int32_t columnCount, const eDxMatrix* model);
    [[nodiscard]] bool isDxMatrix() const override { return true; }
    void layout() override;
    void rescale() override;
    void draw() override;
    [[nodiscard]] int32_t columnX(int32_t j) const override;
    [[nodiscard]] int32_t rowY(int32_t i) const override;
    [[nodiscard]] OwnedItem extract(const eSelection& selection) const override;
    void encode(ExprCodeWriter& writer) const override;

    uint8_t verticalAlignment = 1;
    uint8_t horizontalAlignment = 1;
    uint8_t ownRowHeights = 0;
    uint8_t ownColumnWidths = 0;
    uint8_t tight = 0;
    std::array<uint32_t, RULE_WORD_COUNT> horizontalRules{};
    std::array<uint32_t, RULE_WORD_COUNT> verticalRules{};
    // Boundary positions written by layout.
    std::vector<int32_t> rowPositions;
    std::vector<int32_t> columnPositions;

protected:
    [[nodiscard]] OwnedItem cloneEmpty() const override;
    [[nodiscard]] Owned<eMatrix> sameKind(int32_t rowCount, int32_t columnCount) const override;

private:
    eDxMatrix(Cloning /*tag*/, const eDxMatrix& source);
    friend class ObjectMaker;
};

// The uniform grid of a plain matrix: where each cell goes, row by row.
struct eGridGeometry {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<oPoint> at;
};
[[nodiscard]] eGridGeometry eMatrixGrid(const std::vector<eChildMetrics>& cells, int32_t rows,
                                        int32_t columns);

// A one-cell matrix gives its cell's items to its parent string in its place, the caret at
// their start (one further with `step`); false for any other matrix.
bool eCollapseSingleCell(eMatrix& matrix, bool step);

// A plain matrix with a "?" placeholder in every cell.
[[nodiscard]] Owned<eSimpMatrix> eNewPlaceholderMatrix(int32_t rowCount, int32_t columnCount);

} // namespace qv

// Layout and drawing of matrices: the uniform grid of a plain matrix, the list of
// paragraphs, and the rows, columns and rules of a display matrix.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "editor/layout.h"
#include "editor/matrix.h"
#include "editor/where_char.h"
#include "framework/graph_port.h"

namespace qv {

namespace {

// Places the cells of a matrix and answers where its row and column boundaries lie. A plain matrix
// uses one pitch for all rows and one for all columns, or stacks paragraphs, and derives its
// boundaries from its box whenever asked. A display matrix measures its cells, turns the
// measurements into stored positions and moves the cells there; its rules and boundary queries
// read those positions. Cells are laid out before their boxes are read, and the reference line and
// baseline are taken only after the cells have moved.
constexpr int32_t RULED_BOUNDARIES = 8;
constexpr uint32_t RULE_MASK = 0x3;
constexpr uint32_t RULE_SOLID = 1;

eChildMetrics metricsOf(const eExpr* item) {
    if (item == nullptr) {
        return {};
    }
    return eChildMetrics{item->boxWidth(), item->boxHeight(), item->referenceLine,
                         item->textBaseline, item->size};
}

} // namespace

eGridGeometry eMatrixGrid(const std::vector<eChildMetrics>& cells, int32_t rows, int32_t columns) {
    int32_t am = 0;
    int32_t dm = 0;
    int32_t wm = 0;
    int32_t s = MIN_LAYOUT_SIZE * _lineScale;
    for (const eChildMetrics& c : cells) {
        am = std::max(am, c.referenceLine);
        dm = std::max(dm, c.depth());
        wm = std::max(wm, c.width);
        s = std::max(s, c.size);
    }
    const int32_t g1 = eGap(1);
    const int32_t g2 = eGap(2);
    // The halves e / 2 and (e + 1) / 2 add up to e even when it is odd. With s = 64, am = 20, dm =
    // 10 and wm = 40, e is 2, u is 29 + g1, d is 19 + g1 and cw is 58 + g2. One large cell
    // therefore widens every row and column.
    const int32_t e = std::max(1, s / 32);
    const int32_t d = dm + s / 8 + (e + 1) / 2 + g1;
    const int32_t u = am + s / 8 + e / 2 + g1;
    const int32_t cw = wm + s / 4 + e + g2;
    eGridGeometry g;
    g.at.resize(cells.size());
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < columns; ++j) {
            const size_t k = static_cast<size_t>(i * columns + j);
            if (k >= cells.size()) {
                continue;
            }
            // Huge cells from a file's nudges must not overflow the products.
            g.at[k] = oPoint{eBoxClamp(g1 + int64_t{j} * cw + (int64_t{cw} - cells[k].width) / 2),
                             eBoxClamp(g1 + int64_t{u} + int64_t{i} * (int64_t{u} + d) -
                                       cells[k].referenceLine)};
        }
    }
    g.height = eBoxClamp((int64_t{u} + d) * rows + g2);
    g.width = eBoxClamp(int64_t{cw} * columns + g2);
    return g;
}

// Only the first cell decides. layout() and rowY() both ask here, so the boundaries follow the way
// the cells were placed.
bool eMatrix::isParagraphList() const {
    const eExpr* first = getSlot(0);
    return columns == 1 && first != nullptr && first->isDxString();
}

void eMatrix::layout() {
    std::vector<eChildMetrics> cells(static_cast<size_t>(slotCount()));
    int32_t wm = 0;
    int32_t s = MIN_LAYOUT_SIZE * _lineScale;
    for (int32_t i = 0; i < slotCount(); ++i) {
        eExpr* item = getSlot(i);
        if (item == nullptr) {
            continue;
        }
        item->ensureLayout();
        cells[static_cast<size_t>(i)] = metricsOf(item);
        wm = std::max(wm, item->boxWidth());
        s = std::max(s, item->size);
    }
    int32_t width = 0;
    int32_t height = 0;
    if (isParagraphList()) {
        // The gap goes between paragraphs but not after the last, because `height` keeps the last
        // bottom without it. If one ends at 40 and the gap is 8, the next is given y 48.
        const int32_t gap = s / 8 + eGap(2);
        int32_t y = 0;
        for (int32_t i = 0; i < rows; ++i) {
            eExpr* item = getCell(i, 0);
            if (item == nullptr) {
                continue;
            }
            item->offsetBox(0, y);
            height = item->boxBottom;
            y = item->boxBottom + gap;
        }
        width = wm;
    } else {
        const eGridGeometry g = eMatrixGrid(cells, rows, columns);
        for (int32_t i = 0; i < slotCount(); ++i) {
            if (eExpr* item = getSlot(i)) {
                item->offsetBox(g.at[static_cast<size_t>(i)].x, g.at[static_cast<size_t>(i)].y);
            }
        }
        width = g.width;
        height = g.height;
    }
    int32_t reference = 0;
    // Each row is represented by its first cell. With 3 rows this is the reference line of row 1;
    // with 4 it is the midpoint between the bottom of row 1 and the top of row 2. An odd count
    // with a null middle cell gives 0.
    if (const eExpr* middle = getCell(rows / 2, 0); middle != nullptr && rows % 2 == 1) {
        reference = middle->boxTop + middle->referenceLine;
    } else {
        const eExpr* above = getCell((rows - 1) / 2, 0);
        const eExpr* below = getCell(rows / 2, 0);
        if (above != nullptr && below != nullptr) {
            reference = (above->boxBottom + below->boxTop) / 2;
        }
    }
    const eExpr* last = getCell(rows - 1, 0);
    const int32_t baseline = last != nullptr ? last->boxTop + last->textBaseline : 0;
    setLaidOut(width, height, reference, baseline, s);
}

int32_t eMatrix::columnX(int32_t j) const {
    // Undoes the width of eMatrixGrid: taking eGap(2) off cw * columns + g2 and dividing by the
    // columns gives back cw, so boundary j lies at j * cw + g1. The max keeps a matrix without
    // columns from dividing by zero.
    return eBoxClamp(int64_t{j} * (int64_t{boxWidth()} - eGap(2)) / std::max(columns, 1) + eGap(1));
}

int32_t eMatrix::rowY(int32_t i) const {
    if (!isParagraphList()) {
        return eBoxClamp(int64_t{i} * (int64_t{boxHeight()} - eGap(2)) / std::max(rows, 1) +
                         eGap(1));
    }
    if (i <= 0) {
        return 0;
    }
    if (i >= rows) {
        return boxHeight();
    }
    const eExpr* cell = getCell(i, 0);
    const eExpr* above = getCell(i - 1, 0);
    // Paragraphs differ in height, so the boundary is halfway across the gap: a bottom at 40 and a
    // top at 48 give 44.
    return cell != nullptr && above != nullptr ? (cell->boxTop + above->boxBottom) / 2 : 0;
}

void eMatrix::rescale() {
    eExpr::rescale();
}

void eMatrix::selectionRect(const eSelection& selection) const {
    // _drawRect holds the matrix's box on entry and the selection's on return, so both corner
    // values are saved before being overwritten. Equal start and end give a rectangle of no width.
    const int32_t left = _drawRect.left;
    const int32_t top = _drawRect.top;
    _drawRect.left = left + columnX(selection.start);
    _drawRect.right = left + columnX(selection.end);
    _drawRect.top = top + rowY(selection.rowStart);
    _drawRect.bottom = top + rowY(selection.rowEnd);
}

namespace {

// What the cells of a display matrix ask of its rows and columns: each row's ascent and
// descent, each column's room left and right of its alignment point, and each cell's
// alignment point from its left.
struct DxCellRoom {
    std::vector<int32_t> ascent;
    std::vector<int32_t> descent;
    std::vector<int32_t> left;
    std::vector<int32_t> right;
    std::vector<int32_t> cellLeft;
    int32_t size = 0;
};

// A cell's alignment point from its left: its left, middle or right, or its first
// occurrence of the alignment character (the middle without one).
int32_t alignmentPoint(const eExpr& item, uint8_t horizontalAlignment) {
    const int32_t w = item.boxWidth();
    switch (horizontalAlignment) {
    case 0:
        return 0;
    case 1:
        return w / 2;
    case 2:
        return w;
    default: {
        // Above 2, the alignment value is itself the character to look for.
        const int32_t at = eWhereChar(item, static_cast<char>(horizontalAlignment));
        return at == WHERE_CHAR_ABSENT ? w / 2 : at;
    }
    }
}

// Lays out every cell and measures what each row and column needs.
DxCellRoom measureCells(const eDxMatrix& matrix) {
    const int32_t r = matrix.rowCount();
    const int32_t c = matrix.columnCount();
    DxCellRoom room{.ascent = std::vector<int32_t>(static_cast<size_t>(r), 0),
                    .descent = std::vector<int32_t>(static_cast<size_t>(r), 0),
                    .left = std::vector<int32_t>(static_cast<size_t>(c), 0),
                    .right = std::vector<int32_t>(static_cast<size_t>(c), 0),
                    .cellLeft = std::vector<int32_t>(static_cast<size_t>(matrix.slotCount()), 0),
                    .size = MIN_LAYOUT_SIZE * _lineScale};
    for (int32_t i = 0; i < r; ++i) {
        for (int32_t j = 0; j < c; ++j) {
            eExpr* item = matrix.getCell(i, j);
            if (item == nullptr) {
                continue;
            }
            item->ensureLayout();
            const int32_t w = item->boxWidth();
            const int32_t left = alignmentPoint(*item, matrix.horizontalAlignment);
            room.cellLeft[static_cast<size_t>(i * c + j)] = left;
            const auto ii = static_cast<size_t>(i);
            const auto jj = static_cast<size_t>(j);
            room.ascent[ii] = std::max(room.ascent[ii], item->referenceLine);
            room.descent[ii] = std::max(room.descent[ii], item->boxHeight() - item->referenceLine);
            // Left and right parts are maximised separately, so a column can need more than its
            // widest cell: two cells of width 30 with alignment points at 10 and 25 need 25 on the
            // left and 20 on the right, 45 in all.
            room.left[jj] = std::max(room.left[jj], left);
            room.right[jj] = std::max(room.right[jj], w - left);
            room.size = std::max(room.size, item->size);
        }
    }
    return room;
}

// How the rows or columns of a display matrix are spaced.
struct DxSpacing {
    int32_t size = 0;
    int32_t gap = 0;
    bool tight = false;
};

// The largest of the values, and at least 0.
int32_t largest(const std::vector<int32_t>& values) {
    int32_t most = 0;
    for (const int32_t v : values) {
        most = std::max(most, v);
    }
    return most;
}

// Positions and extra room of the rows or the columns. Without lines of their own size,
// every one takes the largest room before and after.
void placeLines(const DxSpacing& spacing, std::vector<int32_t>& before, std::vector<int32_t>& after,
                bool own, std::vector<int32_t>& pos, std::vector<int32_t>& extra) {
    const int32_t maxBefore = largest(before);
    const int32_t maxAfter = largest(after);
    const size_t n = before.size();
    // One entry more than there are lines: the last is the end of the final line, its gap
    // included.
    pos.assign(n + 1, 0);
    extra.assign(n, 0);
    // In 64 bits: the rows or columns of huge cells a file can hold add up past int32_t.
    int64_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!own) {
            // This changes the caller's vectors, so the cells are later aligned within the same
            // room that the positions were computed from.
            before[i] = maxBefore;
            after[i] = maxAfter;
        }
        const int64_t tp =
            i == 0 && spacing.tight ? before[i] : spacing.size / 8 + int64_t{before[i]};
        const int64_t bp =
            i + 1 == n && spacing.tight ? after[i] : spacing.size / 8 + int64_t{after[i]};
        // The padding added on both sides. With size 64, gap 2 and two lines of 20 before and 10
        // after, each advances 28 + 18 + 2 = 48, so pos is 0, 48, 96 and extra is 16 each. When
        // tight, the first drops its leading 8 and the last its trailing 8, so pos is 0, 40, 80
        // and extra is 8 each.
        extra[i] = static_cast<int32_t>(tp + bp - before[i] - after[i]);
        pos[i] = eBoxClamp(sum);
        sum = std::clamp<int64_t>(sum + tp + bp + spacing.gap, -BOX_LIMIT, BOX_LIMIT);
    }
    pos[n] = eBoxClamp(sum);
}

// A cell's top, from its row's top `y`: its share of the row's extra room (a tight matrix
// gives none above its first row and all below its last), then its alignment.
int32_t cellTop(const eDxMatrix& matrix, const DxCellRoom& room,
                const std::vector<int32_t>& extraRow, int32_t i, const eExpr& item, int32_t y) {
    const auto ii = static_cast<size_t>(i);
    if (matrix.tight == 0) {
        y += extraRow[ii] / 2;
    } else if (i == 0) {
        y += 0;
    } else if (i == matrix.rowCount() - 1) {
        // In a tight matrix the last row has padding only above it, so the cell moves down by the
        // whole amount.
        y += extraRow[ii];
    } else {
        y += extraRow[ii] / 2;
    }
    if (matrix.verticalAlignment == 1) {
        y += room.ascent[ii] - item.referenceLine;
    } else if (matrix.verticalAlignment != 0) {
        y += room.ascent[ii] + room.descent[ii] - item.boxHeight();
    }
    return y;
}

// Moves each cell to its place in its row and column.
void placeCells(const eDxMatrix& matrix, const DxCellRoom& room,
                const std::vector<int32_t>& extraRow, const std::vector<int32_t>& extraColumn,
                int32_t gap) {
    const int32_t c = matrix.columnCount();
    const uint8_t align = matrix.horizontalAlignment;
    for (int32_t i = 0; i < matrix.rowCount(); ++i) {
        for (int32_t j = 0; j < c; ++j) {
            eExpr* item = matrix.getCell(i, j);
            if (item == nullptr) {
                continue;
            }
            const auto jj = static_cast<size_t>(j);
            const int32_t w = item->boxWidth();
            // dx and ex hold twice the shift and are halved together at the end. Align 0, 1 and 2
            // thus give none, half or all of the spare room: room 20 + 20, width 30 and align 1
            // make dx 10, and an ex of 16 brings the shift to 13. Otherwise the cell's alignment
            // point is moved onto the column's.
            const int32_t dx =
                align <= 2 ? (room.left[jj] + room.right[jj] - w) * align
                           : 2 * (room.left[jj] - room.cellLeft[static_cast<size_t>(i * c + j)]);
            int32_t ex = extraColumn[jj];
            if (matrix.tight != 0) {
                ex = j == 0 ? 0 : 2 * extraColumn[jj];
            }
            const int32_t x = gap + matrix.columnPositions[jj] + (dx + ex) / 2;
            const int32_t y = cellTop(matrix, room, extraRow, i, *item,
                                      gap + matrix.rowPositions[static_cast<size_t>(i)]);
            item->offsetBox(x, y);
        }
    }
}

// The matrix's reference line: its middle row's, or halfway between the two middle rows.
int32_t middleReference(const eMatrix& matrix, int32_t r) {
    // Reads the cells' boxes, so it must run after placeCells().
    if (const eExpr* middle = matrix.getCell(r / 2, 0); middle != nullptr && r % 2 == 1) {
        return middle->boxTop + middle->referenceLine;
    }
    const eExpr* above = matrix.getCell((r - 1) / 2, 0);
    const eExpr* below = matrix.getCell(r / 2, 0);
    if (above != nullptr && below != nullptr) {
        return (above->boxBottom + below->boxTop) / 2;
    }
    return 0;
}

} // namespace

void eDxMatrix::layout() {
    const int32_t r = rowCount();
    DxCellRoom room = measureCells(*this);
    const int32_t s = room.size;
    const int32_t gap = std::max(1, s / 32);
    const DxSpacing spacing{s, gap, tight != 0};
    std::vector<int32_t> extraRow;
    std::vector<int32_t> extraColumn;
    // placeLines() may even out `room` as well as fill the positions, so both calls must come
    // after measuring and before placeCells(), which reads the two together.
    placeLines(spacing, room.ascent, room.descent, ownRowHeights != 0, rowPositions, extraRow);
    placeLines(spacing, room.left, room.right, ownColumnWidths != 0, columnPositions, extraColumn);
    placeCells(*this, room, extraRow, extraColumn, gap);
    const int32_t reference = middleReference(*this, r);
    const eExpr* last = getCell(r - 1, 0);
    const int32_t baseline = last != nullptr ? last->boxTop + last->textBaseline : 0;
    // The cells are shifted by gap from positions that start at 0, so the end positions need the
    // same gap added.
    setLaidOut(gap + columnPositions[static_cast<size_t>(columnCount())],
               gap + rowPositions[static_cast<size_t>(r)], reference, baseline, s);
}

int32_t eDxMatrix::columnX(int32_t j) const {
    if (j < 0 || static_cast<size_t>(j) >= columnPositions.size()) {
        return 0;
    }
    return columnPositions[static_cast<size_t>(j)];
}

int32_t eDxMatrix::rowY(int32_t i) const {
    if (i < 0 || static_cast<size_t>(i) >= rowPositions.size()) {
        return 0;
    }
    return rowPositions[static_cast<size_t>(i)];
}

void eDxMatrix::rescale() {
    // Stored positions must scale along with the box, or the rules would drift away from the
    // cells.
    for (int32_t& v : rowPositions) {
        v = eRescaleValue(v);
    }
    for (int32_t& v : columnPositions) {
        v = eRescaleValue(v);
    }
    eExpr::rescale();
}

void eDxMatrix::draw() {
    eExpr::draw();
    if (_editPort == nullptr) {
        return;
    }
    const int32_t r = rowCount();
    const int32_t c = columnCount();
    // The same formula as the gap in layout(), so rules thicken along with the strip kept between
    // the lines.
    const int32_t width = std::max(1, size / 32);
    const int32_t x0 = _drawRect.left;
    const int32_t y0 = _drawRect.top;
    const oColor pen = _editPort->foreColor;
    auto rule = [width, &pen](uint32_t value, int32_t xa, int32_t ya, int32_t xb, int32_t yb) {
        // 0 means no rule, 1 a solid one, and 2 or 3 a dashed one.
        if (value == 0) {
            return;
        }
        _editPort->startDeluxeLine(
            width, &pen, value == RULE_SOLID ? LineStyle::DASH_SOLID : LineStyle::DASH_DASHED,
            TransferMode::TM_COPY);
        _editPort->moveTo(xa, ya);
        _editPort->lineTo(xb, yb);
        _editPort->endLine();
    };
    // Only the first eight boundaries each way carry rules.
    for (int32_t i = 0; i < std::min(r + 1, RULED_BOUNDARIES); ++i) {
        for (int32_t j = 0; j < std::min(c + 1, RULED_BOUNDARIES); ++j) {
            const int32_t x = x0 + columnX(j);
            const int32_t y = y0 + rowY(i);
            const auto shift = static_cast<uint32_t>(2 * j);
            // Two bits per column boundary: a word of 0x9 gives a solid rule at boundary 0 and a
            // dashed one at 1. A vertical rule runs down to boundary i + 1, so the last row
            // boundary starts none.
            if (i < r) {
                rule((verticalRules[static_cast<size_t>(i)] >> shift) & RULE_MASK, x, y, x,
                     y0 + rowY(i + 1));
            }
            if (j < c) {
                rule((horizontalRules[static_cast<size_t>(i)] >> shift) & RULE_MASK, x, y,
                     x0 + columnX(j + 1), y);
            }
        }
    }
}

} // namespace qv

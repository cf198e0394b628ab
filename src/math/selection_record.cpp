/*
 * Turns selection positions into child runs and matrix blocks, and packs blocks back into
 * positions. The negative special codes are tested before any shifting, since their bits are not
 * packed bounds. Unpacked bounds are not checked against the object's size, so callers must clamp
 * them where that matters.
 */
#include "math/selection_record.h"

#include <cstdint>

#include "base/assert_log.h"
#include "math/store.h"
#include "math/types.h"

namespace qv {

void SelRec::setBlock(MathObj object, int32_t rowStart, int32_t colStart, int32_t rowEnd,
                      int32_t colEnd) {
    set(object, SelBlock{colStart, rowStart, colEnd, rowEnd}.pack());
}

int32_t SelRec::start(int32_t count) const {
    if (IsWholeSel(pos) || pos == SEL_BEFORE) {
        return 0;
    }
    // Together with end(), this makes an insertion point an empty run: [0, 0) before, [count,
    // count) after.
    if (pos == SEL_AFTER) {
        return count;
    }
    return pos >> SEL_RANGE_SHIFT;
}

int32_t SelRec::end(int32_t count) const {
    if (IsWholeSel(pos) || pos == SEL_AFTER) {
        return count;
    }
    if (pos == SEL_BEFORE) {
        return 0;
    }
    return pos & SEL_RANGE_END_MASK;
}

void ClearSelList(SelRec* list) {
    if (list != nullptr) {
        list[0].set(nullptr, SEL_WHOLE);
    }
}

SelBlock UnpackSelBlock(MathObj matrix, SelPos position) {
    const MatrixDims dims = GetMatrixDims(matrix);
    if (IsWholeSel(position)) {
        return SelBlock{0, 0, dims.columns, dims.rows};
    }
    if (position == SEL_BEFORE) {
        // Insertion points become blocks of no width, as tall as the matrix, at its left or right
        // edge.
        return SelBlock{0, 0, 0, dims.rows};
    }
    if (position == SEL_AFTER) {
        return SelBlock{dims.columns, 0, dims.columns, dims.rows};
    }
    const auto packed = static_cast<uint32_t>(position);
    return SelBlock{static_cast<int32_t>((packed >> SEL_BLOCK_COL_START_SHIFT) & SEL_BLOCK_BYTE),
                    static_cast<int32_t>((packed >> SEL_BLOCK_ROW_START_SHIFT) & SEL_BLOCK_BYTE),
                    static_cast<int32_t>(packed & SEL_BLOCK_BYTE),
                    static_cast<int32_t>((packed >> SEL_BLOCK_ROW_END_SHIFT) & SEL_BLOCK_BYTE)};
}

MathObj GetSelProp(MathObj obj) {
    MathObj row = RowOf(obj);
    if (row == nullptr || ParentOf(row) == nullptr) {
        QV_CHECK(false, "GetSelProp detached");
        return nullptr;
    }
    return row;
}

} // namespace qv

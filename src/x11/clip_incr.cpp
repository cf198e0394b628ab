/*
 * Joins the pieces of one transfer, holding each to the first piece's type and item size.
 */
#include "x11/clip_incr.h"

namespace qv {

ClipIncrState ClipIncrAssembly::add(unsigned long pieceType, int32_t pieceItemSize,
                                    std::span<const uint8_t> piece) {
    if (piece.empty()) {
        return ClipIncrState::DONE;
    }
    if (!started) {
        dataType = pieceType;
        dataItemSize = pieceItemSize;
        started = true;
    } else if (pieceType != dataType || pieceItemSize != dataItemSize) {
        return ClipIncrState::WRONG_PIECE;
    }
    // The size held never exceeds limit, so the subtraction cannot wrap. A refused piece adds
    // nothing.
    if (piece.size() > limit - data.size()) {
        return ClipIncrState::TOO_LARGE;
    }
    data.insert(data.end(), piece.begin(), piece.end());
    return ClipIncrState::MORE;
}

} // namespace qv

#pragma once

// A selection too large for one property arrives in pieces (the INCR protocol of X clients):
// the owner first answers with a property of type INCR, and after the requestor deletes it
// puts each piece into the property in turn, waiting for the requestor to delete each one; an
// empty piece ends the transfer. This gathers the pieces and judges each, without X, so the
// rules are tested on their own.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv {

// Far beyond any text a user pastes on purpose (a notebook's rows are capped well below it),
// and small enough that an owner sending without end cannot fill the memory. Reading a pasted
// text costs tens of bytes for each of its bytes at the peak (comments keep a word object per
// word), so the limit keeps the worst paste near a gigabyte.
constexpr size_t CLIPBOARD_READ_MAX = size_t{16} << 20;

// The whole of a transfer in pieces may take at most this many ticks (hundredths of a
// second). Each piece has its own short wait, but an owner that drip-feeds tiny pieces, each
// in time, would otherwise hold the program for as long as it likes.
constexpr uint32_t CLIPBOARD_TRANSFER_TICKS = 2000;

// Whether a transfer begun at tick `start` has run past its time at tick `now`; the tick count
// wraps, so the two are compared by their difference.
[[nodiscard]] constexpr bool ClipTransferOverdue(uint32_t start, uint32_t now) noexcept {
    return now - start > CLIPBOARD_TRANSFER_TICKS;
}

enum class ClipIncrState {
    MORE,        // the piece was taken; more follow
    DONE,        // the empty piece that ends the transfer
    TOO_LARGE,   // the pieces passed the limit
    WRONG_PIECE, // a piece of another type or item size than the first
};

class ClipIncrAssembly {
public:
    explicit ClipIncrAssembly(size_t maxBytes = CLIPBOARD_READ_MAX)
        : limit(maxBytes) {}

    // Takes the next piece as read from the property: its type, item size in bytes, and data.
    ClipIncrState add(unsigned long pieceType, int32_t pieceItemSize,
                      std::span<const uint8_t> piece);

    [[nodiscard]] unsigned long type() const { return dataType; }
    [[nodiscard]] int32_t itemSize() const { return dataItemSize; }
    // The bytes gathered; the assembly is empty afterwards.
    [[nodiscard]] std::vector<uint8_t> take() { return std::move(data); }

private:
    size_t limit;
    std::vector<uint8_t> data;
    unsigned long dataType = 0;
    int32_t dataItemSize = 0;
    bool started = false;
};

} // namespace qv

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
// and small enough that an owner sending without end cannot fill the memory.
constexpr size_t CLIPBOARD_READ_MAX = size_t{64} << 20;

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

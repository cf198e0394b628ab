/*
 * Feeds pieces of an incremental selection transfer to ClipIncrAssembly by hand and checks the
 * state returned after each, then checks the time bound of a transfer with made-up tick counts. No
 * X server is needed. The first piece sets the type and item size that later ones must match, an
 * empty piece ends the transfer, and the joined bytes are taken after that.
 */
#include "x11/clip_incr.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

// 31 is the X protocol's predefined atom STRING; the other value only has to differ from it.
constexpr unsigned long STRING_TYPE = 31;
constexpr unsigned long OTHER_TYPE = 99;

std::vector<uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(ClipIncrAssembly, PiecesAreJoinedUntilTheEmptyOne) {
    ClipIncrAssembly pieces;
    EXPECT_EQ(pieces.add(STRING_TYPE, 1, bytes("abc")), ClipIncrState::MORE);
    EXPECT_EQ(pieces.add(STRING_TYPE, 1, bytes("def")), ClipIncrState::MORE);
    EXPECT_EQ(pieces.add(STRING_TYPE, 1, {}), ClipIncrState::DONE);
    EXPECT_EQ(pieces.type(), STRING_TYPE);
    EXPECT_EQ(pieces.itemSize(), 1);
    EXPECT_EQ(pieces.take(), bytes("abcdef"));
}

TEST(ClipIncrAssembly, PiecesPastTheLimitAreRefused) {
    ClipIncrAssembly pieces(/*limit=*/5);
    // 3 + 2 bytes fill the limit of 5 exactly and are accepted; the sixth byte is refused.
    EXPECT_EQ(pieces.add(STRING_TYPE, 1, bytes("abc")), ClipIncrState::MORE);
    EXPECT_EQ(pieces.add(STRING_TYPE, 1, bytes("de")), ClipIncrState::MORE);
    EXPECT_EQ(pieces.add(STRING_TYPE, 1, bytes("f")), ClipIncrState::TOO_LARGE);
}

TEST(ClipIncrAssembly, APieceOfAnotherKindBreaksTheTransfer) {
    ClipIncrAssembly typed;
    EXPECT_EQ(typed.add(STRING_TYPE, 1, bytes("abc")), ClipIncrState::MORE);
    EXPECT_EQ(typed.add(OTHER_TYPE, 1, bytes("abc")), ClipIncrState::WRONG_PIECE);
    ClipIncrAssembly sized;
    EXPECT_EQ(sized.add(STRING_TYPE, 1, bytes("abc")), ClipIncrState::MORE);
    // Four bytes make one whole 4-byte item, so the piece is refused for its changed item size,
    // not for a broken length.
    EXPECT_EQ(sized.add(STRING_TYPE, 4, bytes("abcd")), ClipIncrState::WRONG_PIECE);
}

TEST(ClipTransferOverdue, TheTimeCountsAcrossTheTickCountsWrap) {
    struct Case {
        uint32_t start;
        uint32_t now;
        bool overdue;
    };
    constexpr uint32_t LAST = UINT32_MAX;
    const Case cases[] = {
        {0, 0, false},
        {0, CLIPBOARD_TRANSFER_TICKS, false},
        {0, CLIPBOARD_TRANSFER_TICKS + 1, true},
        {LAST - 10, 10, false},
        {LAST - 10, CLIPBOARD_TRANSFER_TICKS - 11, false},
        {LAST - 10, CLIPBOARD_TRANSFER_TICKS - 10, true},
    };
    // The elapsed time is a difference modulo 2^32: from LAST - 10 to 10 it is 21 ticks. From the
    // same start, CLIPBOARD_TRANSFER_TICKS - 11 is exactly the bound, not yet overdue, and one
    // tick more is past it.
    for (const Case& c : cases) {
        EXPECT_EQ(ClipTransferOverdue(c.start, c.now), c.overdue) << c.start << " " << c.now;
    }
}

} // namespace
} // namespace qv

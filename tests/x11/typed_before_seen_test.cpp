// Whether a key came before anyone could have seen a question, by the server's clock: its
// 32-bit milliseconds wrap around, and a key may be stamped before the question's own time.

#include <cstdint>

#include <gtest/gtest.h>

#include "x11/question_hold.h"

namespace qv {
namespace {

struct TypedCase {
    const char* name;
    uint32_t key;
    uint32_t seenAt;
    bool before;
};

constexpr TypedCase TYPED_CASES[] = {
    {"time of the question not known yet", 5000, 0, true},
    {"at the moment it was seen", 5000, 5000, true},
    {"just under the quickest reaction", 5249, 5000, true},
    {"at the quickest reaction", 5250, 5000, false},
    {"long after", 9000, 5000, false},
    {"stamped a moment before it was seen", 4990, 5000, true},
    {"stamped before it was seen, across the wrap", 0xfffffff0U, 0x10U, true},
    {"soon after, across the wrap", 0x10U, 0xffffff80U, true},
    {"late, across the wrap", 0x110U, 0xffffff00U, false},
};

TEST(TypedBeforeSeen, ComparesTheServersTimesAsASignedDifference) {
    for (const TypedCase& c : TYPED_CASES) {
        EXPECT_EQ(xTypedBeforeSeen(c.key, c.seenAt), c.before) << c.name;
    }
}

} // namespace
} // namespace qv

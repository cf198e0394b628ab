/*
 * Checks where a tag's box lands relative to its anchor, and how the stem from anchor to end is
 * sampled.
 */
#include "graph/tag_layout.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(TagLayout, AlignmentPlacesTheBoxAroundTheAnchor) {
    struct Case {
        int32_t alignment;
        std::array<int32_t, 2> origin;
    };
    // A 40 x 20 box at (100, 50).
    for (const Case c : {Case{22, {80, 40}}, Case{11, {100, 50}}, Case{33, {60, 30}},
                         Case{13, {60, 50}}, Case{31, {100, 30}}}) {
        // The units digit moves the box left and the tens digit up, by half its size per step
        // above 1: 13 gives x = 100 - 40 and y = 50.
        EXPECT_EQ(TagBoxOrigin(c.alignment, 100, 50, 40, 20), c.origin) << c.alignment;
    }
}

TEST(TagLayout, AStemIsAStraightRunOfSamples) {
    const StemCoordinates anchor{-4096, 0, 0};
    const StemCoordinates end{4096, 2048, 0};
    const std::vector<StemCoordinates> stem = StemSamples(anchor, end, 1 << 5);
    ASSERT_EQ(stem.size(), 32U);
    EXPECT_EQ(stem.front(), anchor);
    EXPECT_EQ(stem.back(), end);
    // 31 segments of one line: every sample lies on it, in order.
    for (size_t i = 1; i < stem.size(); ++i) {
        EXPECT_GT(stem[i][0], stem[i - 1][0]);
        // y rises 2048 while x rises 8192, a quarter as fast; the tolerance of 1 allows for
        // integer coordinates.
        EXPECT_NEAR((stem[i][0] + 4096) / 4.0, stem[i][1], 1.0);
    }
    const std::vector<StemCoordinates> none = StemSamples(anchor, {STEM_NO_VALUE, 0, 0}, 1 << 5);
    EXPECT_EQ(none.front(), anchor);
    for (size_t i = 1; i < none.size(); ++i) {
        EXPECT_EQ(none[i], (StemCoordinates{STEM_NO_VALUE, STEM_NO_VALUE, STEM_NO_VALUE}));
    }
}

} // namespace
} // namespace qv

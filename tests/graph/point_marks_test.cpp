/*
 * Checks the geometry that MarkerShape returns for a marker style, a size and a centre point. One
 * test runs a table of styles at a single size and compares the kind and the exact pen strokes, or
 * the zone for the filled kinds, which have no strokes. The other covers sizes 0 and 1, where the
 * size decides the result rather than the style, and the pen width at two larger sizes.
 */
#include "graph/point_marks.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

using Stroke = std::vector<std::array<int32_t, 2>>;

// Strokes are compared point by point, so their order and direction count too. The octagon starts
// at x = 50 + h - k = 52 and returns to that point to close; the diamond reaches r from the
// centre, so its top is at 40 - 7 = 33.
TEST(PointMarks, EachStyleHasItsShape) {
    struct Case {
        int32_t style;
        MarkKind kind;
        std::vector<Stroke> runs;
    };
    // Size 11 at (50, 40): e = 10, h = 5, k = 3, r = 7.
    const Case cases[] = {
        {MARKER_OCTAGON,
         MarkKind::STROKES,
         {{{52, 35},
           {48, 35},
           {45, 38},
           {45, 42},
           {48, 45},
           {52, 45},
           {55, 42},
           {55, 38},
           {52, 35}}}},
        {MARKER_CROSS, MarkKind::STROKES, {{{55, 40}, {45, 40}}, {{50, 45}, {50, 35}}}},
        {MARKER_DIAGONAL_CROSS, MarkKind::STROKES, {{{55, 45}, {45, 35}}, {{55, 35}, {45, 45}}}},
        {MARKER_TRIANGLE, MarkKind::STROKES, {{{50, 40}, {50, 35}, {45, 45}, {55, 45}, {50, 35}}}},
        {MARKER_SQUARE,
         MarkKind::STROKES,
         {{{50, 40}, {50, 35}, {45, 35}, {45, 45}, {55, 45}, {55, 35}, {50, 35}}}},
        {MARKER_DIAMOND,
         MarkKind::STROKES,
         {{{50, 40}, {50, 33}, {43, 40}, {50, 47}, {57, 40}, {50, 33}}}},
        {MARKER_DISC, MarkKind::DISC, {}},
        {MARKER_BLOCK, MarkKind::BLOCK, {}},
        {0, MarkKind::NONE, {}},
        {7, MarkKind::NONE, {}},
        {0x13, MarkKind::NONE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const MarkShape m = MarkerShape(c.style, 11, 50, 40);
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_EQ(m.runs, c.runs);
        // The zone is the centre plus and minus h, as left, top, right, bottom: 50 - 5, 40 - 5, 50
        // + 5, 40 + 5.
        if (c.kind == MarkKind::DISC || c.kind == MarkKind::BLOCK) {
            EXPECT_EQ(m.zone, (std::array<int32_t, 4>{45, 35, 55, 45}));
        }
    }
}

TEST(PointMarks, SizesPickDotsAndPenWidths) {
    // Style 0 gives no mark at size 11 but a dot at size 1, so the size must be looked at before
    // the style.
    for (const int32_t style : {MARKER_OCTAGON, MARKER_DISC, 0}) {
        const MarkShape dot = MarkerShape(style, 1, 3, 4);
        EXPECT_EQ(dot.kind, MarkKind::DOT);
        EXPECT_EQ(dot.runs, (std::vector<Stroke>{{{3, 4}}}));
        EXPECT_EQ(MarkerShape(style, 0, 3, 4).kind, MarkKind::NONE);
    }
    EXPECT_EQ(MarkerShape(MARKER_CROSS, 7, 0, 0).width, 1);
    EXPECT_EQ(MarkerShape(MARKER_CROSS, 24, 0, 0).width, 3);
}

} // namespace
} // namespace qv

/*
 * Runs region calls in both modes: a normal region is a list of rectangles with a cursor, while an
 * erase region is judged by its bounding box. Each table row builds a fresh region, applies its
 * steps in order and compares the end state. Separate tests cover equality, copying and calls made
 * in the wrong mode.
 */
#include "x11/region.h"

#include <vector>

#include <gtest/gtest.h>

#include "support/assertion_expectations.h"

namespace qv {
namespace {

// The first four numbers are the edges: left, top, right, bottom. The next zone shares them and
// differs only in the last two, so a match between the pair shows that edges alone are compared.
constexpr oZone A{0, 0, 10, 10, 4, 6};
constexpr oZone A_OTHER_BASELINE{0, 0, 10, 10, 8, 1};
constexpr oZone B{20, 0, 30, 5, 0, 0};
constexpr oZone C{5, 5, 25, 8, 2, 2};

enum class Op : uint8_t { ADD, UNION, XOR, OFFSET };

struct Step {
    Op op = Op::ADD;
    oZone zone; // for OFFSET: left and top are dx and dy
};

struct Case {
    const char* name;
    RegionMode mode;
    const oZone* initial;
    std::vector<Step> steps;
    std::vector<oZone> rects; // normal: the list, newest first
    oZone bounds;             // erase: the bounding box
};

// Walking moves the region's own cursor and leaves it past the end, so any check of the cursor has
// to come before a call to this.
std::vector<oZone> listed(xRegion& r) {
    std::vector<oZone> out;
    for (const oZone* z = xRegionFirst(r); z != nullptr; z = xRegionNext(r)) {
        out.push_back(*z);
    }
    return out;
}

void run(xRegion& r, const Step& s) {
    switch (s.op) {
    case Op::ADD:
        xRegionAddRect(r, s.zone);
        break;
    case Op::UNION:
        xRegionUnionRect(r, s.zone);
        break;
    case Op::XOR:
        xXorRegionRect(r, s.zone);
        break;
    case Op::OFFSET:
        xOffsetRegion(r, s.zone.left, s.zone.top);
        break;
    }
}

TEST(Region, OperationsOnBothRepresentations) {
    // In the union row, the zone with the other baseline finds edges 0,0,10,10 already listed and
    // is skipped, so A keeps its 4 and 6; B then goes in front, giving B, A. In the list xor rows,
    // C is absent at first and is added, and the second xor finds it and removes it.
    const std::vector<Case> cases = {
        {"new without zone is empty", RegionMode::RM_normal, nullptr, {}, {}, {}},
        {"new with a zone keeps all six fields", RegionMode::RM_normal, &A, {}, {A}, {}},
        {"add keeps duplicates, newest first",
         RegionMode::RM_normal,
         nullptr,
         {{Op::ADD, A}, {Op::ADD, B}, {Op::ADD, A}},
         {A, B, A},
         {}},
        {"union skips a rectangle with the same edges",
         RegionMode::RM_normal,
         &A,
         {{Op::UNION, A_OTHER_BASELINE}, {Op::UNION, B}},
         {B, A},
         {}},
        {"xor toggles the first rectangle with the same edges",
         RegionMode::RM_normal,
         nullptr,
         {{Op::UNION, A}, {Op::UNION, B}, {Op::XOR, A_OTHER_BASELINE}},
         {B},
         {}},
        {"xor twice restores the rectangles",
         RegionMode::RM_normal,
         nullptr,
         {{Op::UNION, A}, {Op::UNION, B}, {Op::XOR, C}, {Op::XOR, C}},
         {B, A},
         {}},
        {"offset moves every rectangle and keeps its offsets",
         RegionMode::RM_normal,
         &A,
         {{Op::ADD, C}, {Op::OFFSET, {5, -3, 0, 0, 0, 0}}},
         {{10, 2, 30, 5, 2, 2}, {5, -3, 15, 7, 4, 6}},
         {}},
        {"erase union covers both",
         RegionMode::RM_erase,
         &A,
         {{Op::UNION, B}},
         {},
         {0, 0, 30, 10, 0, 0}},
        {"erase xor twice is unchanged",
         RegionMode::RM_erase,
         &A,
         {{Op::XOR, C}, {Op::XOR, C}},
         {},
         {0, 0, 10, 10, 0, 0}},
        {"erase xor cuts the overlap",
         RegionMode::RM_erase,
         &A,
         {{Op::XOR, {0, 5, 10, 10, 0, 0}}},
         {},
         {0, 0, 10, 5, 0, 0}},
        {"erase offset moves the region",
         RegionMode::RM_erase,
         &B,
         {{Op::OFFSET, {-20, 3, 0, 0, 0, 0}}},
         {},
         {0, 3, 10, 8, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegionPtr r =
            c.mode == RegionMode::RM_normal ? xNewRegion(c.initial) : xNewEraseRegion(c.initial);
        for (const Step& s : c.steps) {
            run(*r, s);
        }
        if (c.mode == RegionMode::RM_normal) {
            EXPECT_EQ(listed(*r), c.rects);
            EXPECT_EQ(xRegionIsEmpty(*r), c.rects.empty());
        } else {
            // Only the edges survive in this mode: A starts with 4 and 6 in its last two fields,
            // yet the box reports 0 for both.
            EXPECT_EQ(xRegionBounds(*r), c.bounds);
        }
    }
}

// Equality asks whether each rectangle of the first list has one with the same edges in the
// second. The single A is found in the longer list, but B has no partner the other way round, so
// swapping the arguments changes the answer.
TEST(Region, EqualityIsOneWayForLists) {
    RegionPtr one = xNewRegion(&A);
    RegionPtr two = xNewRegion(&B);
    xRegionAddRect(*two, A_OTHER_BASELINE);
    EXPECT_TRUE(xEqualRegion(*one, *two));
    EXPECT_FALSE(xEqualRegion(*two, *one));

    RegionPtr e1 = xNewEraseRegion(&A);
    RegionPtr e2 = xNewEraseRegion(&B);
    EXPECT_FALSE(xEqualRegion(*e1, *e2));
    // Xor with its own zone empties the region, so the union that follows leaves exactly A.
    xXorRegionRect(*e2, B);
    xRegionUnionRect(*e2, A);
    EXPECT_TRUE(xEqualRegion(*e1, *e2));
}

TEST(Region, CopyReversesTheListAndCopiesXRegions) {
    RegionPtr r = xNewRegion(&A);
    xRegionAddRect(*r, B);
    xRegionAddRect(*r, C); // list: C, B, A
    RegionPtr copy = xCopyRegion(*r);
    EXPECT_EQ(listed(*copy), (std::vector<oZone>{A, B, C}));
    // Only the copy has been listed so far, so listed() did not move this cursor.
    EXPECT_EQ(xRegionCurrent(*r), nullptr); // the source's cursor is past its end

    RegionPtr e = xNewEraseRegion(&A);
    RegionPtr eCopy = xCopyRegion(*e);
    xOffsetRegion(*e, 100, 0); // the copy is independent
    EXPECT_EQ(xRegionBounds(*eCopy), (oZone{0, 0, 10, 10, 0, 0}));
}

TEST(Region, MisusedModesAreLogged) {
    // One expectation for each misuse below: adding to an erase region, walking it, and comparing
    // it with a normal one. The final bounds check shows that the refused add changed nothing.
    qv::test::expectAssertion("mode == RM_normal");
    qv::test::expectAssertion("mode == RM_normal");
    qv::test::expectAssertion("xr1->mode == xr2->mode");
    RegionPtr e = xNewEraseRegion(&A);
    RegionPtr n = xNewRegion(&A);
    xRegionAddRect(*e, B);
    EXPECT_EQ(xRegionFirst(*e), nullptr);
    EXPECT_FALSE(xEqualRegion(*e, *n));
    EXPECT_EQ(xRegionBounds(*e), (oZone{0, 0, 10, 10, 0, 0}));
}

} // namespace
} // namespace qv

/*
 * Checks a tree of panes: clicks and cursor questions go down to a child, dirty zones travel up to
 * the top. Each step between parent and child shifts coordinates by the child's location and
 * offset, so many expectations are one point or zone seen from another pane. The fixture attaches
 * two overlapping children, and tests add a third level where two shifts have to add up.
 */
#include "x11/pane.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/owned.h"

namespace qv {
namespace {

// A pane that records what reaches it; `refuseClose` makes its closeQuery answer false.
class RecordingPane : public oPane {
public:
    explicit RecordingPane(std::string paneName)
        : name(std::move(paneName)) {}

    void click(oPoint point) override {
        clicks.push_back(point);
        oPane::click(point);
    }
    // A pane with children passes the question on. A leaf answers with its own `kind` and `helpId`
    // and a one-pixel zone at the point it was given, which makes the coordinate shift visible.
    CursorAnswer adjustCursor(oPoint point) override {
        if (firstChild != nullptr) {
            return oPane::adjustCursor(point);
        }
        return {kind, helpId, {point.x, point.y, point.x + 1, point.y + 1, 0, 0}};
    }
    bool closeQuery() override { return !refuseClose && oPane::closeQuery(); }
    // While recording, the zone is kept and goes no further up. A null zone is logged as all -1,
    // which keeps it apart from a real one.
    void invalidate(const oZone* zone) override {
        if (recordInvalid) {
            invalid.push_back(zone != nullptr ? *zone : oZone{-1, -1, -1, -1, 0, 0});
            return;
        }
        oPane::invalidate(zone);
    }

    std::string name;
    std::vector<oPoint> clicks;
    std::vector<oZone> invalid;
    bool refuseClose = false;
    bool recordInvalid = false;
    int32_t kind = 0;
    int32_t helpId = 0;
};

// A top pane standing for the window, with two children.
class PaneTree : public ::testing::Test {
protected:
    // The order of the `attach` calls matters: `first` has to come before `second` for the overlap
    // test. `top` is its own parent and records zones instead of handing them on, so an
    // invalidation ends there.
    void SetUp() override {
        top = oMake<RecordingPane>("top").release();
        top->parent = top;
        top->initPort({0, 0, 400, 300, 0, 0});
        top->recordInvalid = true;
        first = oMake<RecordingPane>("first").release();
        first->attach(top, {10, 10, 110, 110, 0, 0}, {0, 0});
        second = oMake<RecordingPane>("second").release();
        second->attach(top, {50, 50, 150, 150, 0, 0}, {0, 0});
    }
    void TearDown() override { oDestroy(top); }

    RecordingPane* top = nullptr;
    RecordingPane* first = nullptr;
    RecordingPane* second = nullptr;
};

// {60, 60} lies in both children and reaches `first`, which starts at 10, as {50, 50}. {120, 120}
// is past the edge of `first` at 110, so `second`, which starts at 50, gets {70, 70}.
TEST_F(PaneTree, OverlapGoesToTheChildAttachedFirst) {
    top->click({60, 60});
    ASSERT_EQ(first->clicks.size(), 1U);
    EXPECT_EQ(first->clicks[0], (oPoint{50, 50}));
    EXPECT_TRUE(second->clicks.empty());
    top->click({120, 120});
    ASSERT_EQ(second->clicks.size(), 1U);
    EXPECT_EQ(second->clicks[0], (oPoint{70, 70}));
    // Outside every child nothing is clicked; right and bottom edges are outside.
    top->click({150, 60});
    EXPECT_EQ(first->clicks.size(), 1U);
    EXPECT_EQ(second->clicks.size(), 1U);
}

TEST_F(PaneTree, OffsetMovesThePanesOwnCoordinates) {
    auto* inner = oMake<RecordingPane>("inner").release();
    inner->attach(first, {20, 30, 60, 70, 0, 0}, {5, 7});
    EXPECT_EQ(inner->bounds, (oZone{5, 7, 45, 47, 0, 0}));
    // The origin is 20 + 10 - 5 = 25 across and 30 + 10 - 7 = 33 down, so the click at {30, 40}
    // arrives as {5, 7}.
    EXPECT_EQ(inner->originX, 20 + first->originX - 5);
    EXPECT_EQ(inner->originY, 30 + first->originY - 7);
    top->click({10 + 20, 10 + 30});
    ASSERT_EQ(inner->clicks.size(), 1U);
    EXPECT_EQ(inner->clicks[0], (oPoint{5, 7}));
}

TEST_F(PaneTree, CursorZoneComesBackInTheAskersCoordinates) {
    second->kind = 6;
    second->helpId = 65913;
    // `second` is asked about {70, 80} and answers {70, 80, 71, 81}; its origin of 50 is added
    // again on the way back.
    const CursorAnswer answer = top->adjustCursor({120, 130});
    EXPECT_EQ(answer.kind, 6);
    EXPECT_EQ(answer.helpId, 65913);
    EXPECT_EQ(answer.zone, (oZone{120, 130, 121, 131, 0, 0}));
    const CursorAnswer none = top->adjustCursor({300, 250});
    EXPECT_EQ(none.kind, 0);
    EXPECT_EQ(none.helpId, 0);
    EXPECT_EQ(none.zone, top->bounds);
}

TEST_F(PaneTree, ResizingFollowsTheAttachments) {
    struct Case {
        const char* name = nullptr;
        uint8_t attachments = 0;
        oZone location;
        int32_t height = 0;
        int32_t originY = 0;
    };
    // A pane at {10,10,110,110} whose parent grows by (10, 20).
    constexpr Case CASES[] = {
        {"grows with the parent", ATTACH_DEFAULT, {10, 10, 120, 130, 0, 0}, 120, 10},
        {"top and bottom: moves down, keeps its height",
         ATTACH_TOP | ATTACH_BOTTOM,
         {10, 30, 110, 130, 0, 0},
         100,
         30},
        {"left and right: moves right",
         ATTACH_LEFT | ATTACH_RIGHT,
         {20, 10, 120, 110, 0, 0},
         100,
         10},
        {"nothing attached stays", 0, {10, 10, 110, 110, 0, 0}, 100, 10},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // The pane lives for one case, so each case starts from the same location. `parentResized`
        // is called directly, and `top` itself keeps its size.
        RecordingPane pane("pane");
        pane.attach(top, {10, 10, 110, 110, 0, 0}, {0, 0});
        pane.attachments = c.attachments;
        pane.parentResized({10, 20});
        EXPECT_EQ(pane.location, c.location);
        EXPECT_EQ(pane.height, c.height);
        EXPECT_EQ(pane.bounds.bottom - pane.bounds.top, c.height);
        EXPECT_EQ(pane.originY, c.originY);
    }
}

TEST_F(PaneTree, InvalidationTravelsUpClipped) {
    auto* inner = oMake<RecordingPane>("inner").release();
    inner->attach(first, {20, 20, 60, 60, 0, 0}, {0, 0});
    const oZone zone{30, 30, 50, 50, 0, 0};
    inner->invalidate(&zone);
    // A null zone stands for the whole pane: {20, 20, 60, 60} in `first`, then moved by 10 for
    // `top`.
    inner->invalidate(nullptr);
    ASSERT_EQ(top->invalid.size(), 2U);
    // Moved by each location and cut at it: {50,50,60,60} in first, {60,60,70,70} in top.
    EXPECT_EQ(top->invalid[0], (oZone{60, 60, 70, 70, 0, 0}));
    EXPECT_EQ(top->invalid[1], (oZone{30, 30, 70, 70, 0, 0}));
}

TEST_F(PaneTree, CloseQueryStopsAtTheFirstRefusal) {
    EXPECT_TRUE(top->closeQuery());
    second->refuseClose = true;
    EXPECT_FALSE(top->closeQuery());
}

TEST_F(PaneTree, DestroyingAChildUnlinksIt) {
    oDestroy(first);
    EXPECT_EQ(top->firstChild, second);
    EXPECT_EQ(second->nextSibling, nullptr);
    // {20, 20} lay in `first` alone, so the click must now reach nobody. `first` is a stale
    // pointer from the destruction on.
    top->click({20, 20});
    EXPECT_TRUE(second->clicks.empty());
}

} // namespace
} // namespace qv

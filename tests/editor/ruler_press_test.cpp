// Presses in the ruler band of an edited comment's paragraph, on a recording pane at 16
// units per point (a device unit is a point): the alignment icons, a new stop from the tab
// icons, the right margin, and dragging or removing a stop.

#include "editor/ruler_press.h"

#include <algorithm>
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "display/comment_edit.h"
#include "display/comment_rows.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/notebook_fonts.h"
#include "display/size_routines.h"
#include "editor/edit_undo.h"
#include "editor/highlight.h"
#include "editor/layout.h"
#include "editor/mouse.h"
#include "editor/paragraph.h"
#include "editor/ruler.h"
#include "editor/selection.h"
#include "editor/text_items.h"
#include "notebook/comment_rows.h"
#include "notebook/notebook.h"
#include "support/bell_count.h"
#include "support/notebook_fixture.h"
#include "support/recording_port.h"

namespace qv::test {
namespace {

using Stops = std::array<uint16_t, TAB_STOP_COUNT>;

constexpr uint16_t UNSET = TAB_STOP_UNSET;

class RulerPressTest : public NotebookFixture {
protected:
    RulerPressTest() {
        _curPort = &port;
        _editorPane = &port;
        SetDispMetrics(port);
        _drawPane = &port;
        notebook->settings.showRulers = 1;
        // Comments show their rulers by the settings the display reads.
        _curSettingsRec = &notebook->settings;
        row = NewTextComment("one two", 0, ORDINARY_COMMENT);
        AppendRow(row, root());
        SizeCommentRow(row);
        BeginCommentEdit(row);
        paragraph = static_cast<eDxString*>(CommentContent(row));
        notebook->changed = false;
    }
    ~RulerPressTest() override {
        EndCommentEdit();
        eForgetUndo();
        _curPort = nullptr;
        _curSettingsRec = nullptr;
        _editorPane = nullptr;
        _drawPane = nullptr;
        _editPane = nullptr;
        _editPort = nullptr;
    }
    RulerPressTest(const RulerPressTest&) = delete;
    RulerPressTest& operator=(const RulerPressTest&) = delete;
    RulerPressTest(RulerPressTest&&) = delete;
    RulerPressTest& operator=(RulerPressTest&&) = delete;

    // The paragraph's box in the pane, where the band starts.
    [[nodiscard]] eDrawBox box() {
        const DrawStateSaver saved;
        _editPane = &port;
        eComputeScreenBox(*paragraph);
        return _drawRect;
    }
    void release(int32_t x, int32_t y) {
        const eDrawBox b = box();
        eRulerDragTo(oPoint{b.left + x, b.top + y});
        eRulerRelease(oPoint{b.left + x, b.top + y});
    }
    [[nodiscard]] RulerPress pressDirect(int32_t x, int32_t y) {
        const eDrawBox b = box();
        return eRulerPress(*paragraph, b, oPoint{b.left + x, b.top + y});
    }

    const eRulerMeasures m = eRulerMeasuresFor(RESOLUTION_POINTS);
    RecordingPort port{900, 600};
    BellCount bell;
    MathObj row = nullptr;
    eDxString* paragraph = nullptr;
};

// At 16 units a point the band is 32 high, its icon row starts 23 down and icons are 24
// apart. A height inside the icon row, and one above it among the markers.
constexpr int32_t ICON_Y = 27;
constexpr int32_t MARKER_Y = 18;

TEST_F(RulerPressTest, AnAlignmentIconAlignsAsOneUndoStepAndPutsTheCaretFirst) {
    ASSERT_EQ(paragraph->alignment, 0);
    _commentContext.clearSelections();
    eAddSelection(paragraph->getSlot(2), 2, 2, 0, 0);
    // Icon 11 (centred) through the click handling: the hit test hands the band over.
    eMouseDown(oPoint{box().left + 11 * m.iconSpacing + 3, box().top + ICON_Y});
    EXPECT_FALSE(eRulerDragging());
    EXPECT_EQ(paragraph->alignment, 1);
    ASSERT_EQ(_commentContext.records().size(), 1U);
    EXPECT_EQ(_commentContext.records()[0], (eSelection{paragraph->getSlot(0), 0, 0, 0, 0}));
    EXPECT_TRUE(notebook->changed);

    // Icon 12 (right) on the same paragraph, then Undo restores the centred one.
    EXPECT_EQ(pressDirect(12 * m.iconSpacing + 3, ICON_Y), RulerPress::ALIGNED);
    EXPECT_EQ(paragraph->alignment, 2);
    eUndoEdit();
    paragraph = static_cast<eDxString*>(CommentContent(row));
    EXPECT_EQ(paragraph->alignment, 1);
    EXPECT_EQ(bell.rings, 0);
}

TEST_F(RulerPressTest, IconsBetweenTheGroupsAndLeftOfThemDoNothing) {
    const Stops before = paragraph->tabStops;
    for (const int32_t icon : {0, 6, 7, 8, 9, 13}) {
        SCOPED_TRACE(icon);
        EXPECT_EQ(pressDirect(icon * m.iconSpacing + 3, ICON_Y), RulerPress::NOTHING);
    }
    EXPECT_EQ(paragraph->tabStops, before);
    EXPECT_EQ(paragraph->alignment, 0);
    EXPECT_FALSE(notebook->changed);
}

TEST_F(RulerPressTest, ATabIconDragsANewStopIntoTheFirstFreeOne) {
    // The defaults: six left stops at 72, 144, ... 432 and four unset.
    ASSERT_EQ(paragraph->tabStops[6], UNSET);
    // Icon 3 is the right tab; the press starts a drag of a new right stop.
    EXPECT_EQ(pressDirect(3 * m.iconSpacing + 3, ICON_Y), RulerPress::DRAG_STOP);
    EXPECT_TRUE(eRulerDragging());
    release(100, MARKER_Y);
    EXPECT_FALSE(eRulerDragging());
    const Stops expected{eTabStop(72, 0),
                         eTabStop(100, 2),
                         eTabStop(144, 0),
                         eTabStop(216, 0),
                         eTabStop(288, 0),
                         eTabStop(360, 0),
                         eTabStop(432, 0),
                         UNSET,
                         UNSET,
                         UNSET};
    EXPECT_EQ(paragraph->tabStops, expected);
    // The drag drew its outline by inversion and took it away again: an even count.
    const auto outlines =
        std::count_if(port.lines().begin(), port.lines().end(), [](const std::string& l) {
            return l.find("frameZone") != std::string::npos &&
                   l.find("invert") != std::string::npos;
        });
    EXPECT_GT(outlines, 0);
    EXPECT_EQ(outlines % 2, 0);
}

TEST_F(RulerPressTest, ATabIconWithEveryStopInUseRingsTheBell) {
    for (int32_t k = 0; k < TAB_STOP_COUNT; ++k) {
        paragraph->tabStops[static_cast<size_t>(k)] = eTabStop(20 + 40 * k, 0);
    }
    const Stops before = paragraph->tabStops;
    EXPECT_EQ(pressDirect(1 * m.iconSpacing + 3, ICON_Y), RulerPress::BELL);
    EXPECT_EQ(bell.rings, 1);
    EXPECT_FALSE(eRulerDragging());
    EXPECT_EQ(paragraph->tabStops, before);
    // A stop beyond the width counts as free.
    paragraph->width = 300;
    EXPECT_EQ(pressDirect(1 * m.iconSpacing + 3, ICON_Y), RulerPress::DRAG_STOP);
    release(50, MARKER_Y);
    EXPECT_EQ(paragraph->tabStops[1], eTabStop(50, 0));
    EXPECT_EQ(bell.rings, 1);
}

TEST_F(RulerPressTest, DraggingTheRightMarginSetsTheWidth) {
    ASSERT_EQ(paragraph->width, 468);
    // Within half a marker left of the margin, above the icon row.
    EXPECT_EQ(pressDirect(468 - 3, 10), RulerPress::DRAG_MARGIN);
    release(250 - 3, 10);
    EXPECT_EQ(paragraph->width, 250);
    EXPECT_TRUE(notebook->changed);
    // Left of the paragraph the width stays positive.
    EXPECT_EQ(pressDirect(250, 10), RulerPress::DRAG_MARGIN);
    release(-40, 10);
    EXPECT_GE(paragraph->width, 1);
    // Further left than half a marker is no margin press.
    paragraph->width = 250;
    paragraph->alignment = 1;
    EXPECT_EQ(pressDirect(250 - 20, 10), RulerPress::NOTHING);
}

TEST_F(RulerPressTest, DraggingAStopMovesItAndKeepsTheStopsInOrder) {
    // The stop at 144, grabbed 4 to its right, dropped past 216: the stops stay sorted.
    EXPECT_EQ(pressDirect(148, MARKER_Y), RulerPress::DRAG_STOP);
    release(234, MARKER_Y);
    const Stops expected{eTabStop(72, 0),
                         eTabStop(216, 0),
                         eTabStop(230, 0),
                         eTabStop(288, 0),
                         eTabStop(360, 0),
                         eTabStop(432, 0),
                         UNSET,
                         UNSET,
                         UNSET,
                         UNSET};
    EXPECT_EQ(paragraph->tabStops, expected);
    // Far from every stop: nothing is dragged.
    EXPECT_EQ(pressDirect(110, MARKER_Y), RulerPress::NOTHING);
    // A paragraph that is not left-aligned shows no stops to drag.
    paragraph->alignment = 2;
    EXPECT_EQ(pressDirect(72, MARKER_Y), RulerPress::NOTHING);
}

TEST_F(RulerPressTest, AStopDroppedOffTheRulerIsRemovedAndTheLastLeavesALeftStopAt36) {
    struct Case {
        const char* where;
        int32_t x;
        int32_t y;
    };
    const Case drops[] = {{"above the band", 144, -5},
                          {"below the icon row's middle", 144, ICON_Y + 2},
                          {"left of the paragraph", -30, MARKER_Y}};
    for (const Case& c : drops) {
        SCOPED_TRACE(c.where);
        paragraph->tabStops.fill(UNSET);
        paragraph->tabStops[0] = eTabStop(72, 3);
        paragraph->tabStops[1] = eTabStop(144, 1);
        paragraph->alignment = 0;
        ASSERT_EQ(pressDirect(144, MARKER_Y), RulerPress::DRAG_STOP);
        release(c.x, c.y);
        // The removed stop is unset with its kind kept, and sorts after the set one.
        EXPECT_EQ(paragraph->tabStops[0], eTabStop(72, 3));
        EXPECT_EQ(paragraph->tabStops[1], eTabStop(TAB_POSITION_UNSET, 1));
    }
    paragraph->tabStops.fill(UNSET);
    paragraph->tabStops[0] = eTabStop(72, 2);
    ASSERT_EQ(pressDirect(72, MARKER_Y), RulerPress::DRAG_STOP);
    release(72, ICON_Y + 4);
    EXPECT_EQ(paragraph->tabStops[0], eTabStop(36, 0));
    EXPECT_EQ(std::count(paragraph->tabStops.begin() + 1, paragraph->tabStops.end(), UNSET), 9);
}

TEST_F(RulerPressTest, APressBelowTheBandSelectsTextAndLeavesTheRulerAlone) {
    const eDrawBox b = box();
    eMouseDown(oPoint{b.left + 2, b.top + m.band + 4});
    eMouseUp();
    EXPECT_FALSE(eRulerDragging());
    ASSERT_EQ(_commentContext.records().size(), 1U);
    EXPECT_NE(_commentContext.records()[0].owner, nullptr);
    EXPECT_FALSE(notebook->changed);
}

} // namespace
} // namespace qv::test

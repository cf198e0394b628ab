// Dragging selections with the Control key in a real notebook window under the test display:
// the pointer is driven by xdotool from a background shell while the program tracks the drag,
// screenshots are taken mid-drag, and the view's pixels are read back after an empty drop.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "app/run_loop.h"
#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "dispatch/open_document.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "display/file_view.h"
#include "display/highlight.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/selection_hilite.h"
#include "math/knowledge.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "support/app_display.h"
#include "support/expr_text.h"
#include "support/obj_box.h"
#include "support/pointer_actions.h"
#include "support/read_pixels.h"
#include "support/rows_text.h"
#include "support/temp_folder.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "support/window_rows.h"
#include "x11/file_names.h"
#include "x11/graphics.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

using test::AbsBox;
using test::Centre;

using test::At;
using test::MeanOf;
using test::OnScreen;
using test::OutputPath;
using test::RunDrag;
using test::Screenshot;
using test::SelectWhole;
using test::Settle;
using test::WindowOf;

class DragDropX11 : public test::WindowFixture {
protected:
    // A notebook file of statement rows, opened in a window; answers its rows.
    std::vector<MathObj> openRows(FileView*& view, std::initializer_list<const char*> texts) {
        const std::string name = "drag" + std::to_string(++opened) + ".pld";
        view = test::OpenNotebookText(folder, name, test::RowsFileText(texts, 400, 620));
        std::vector<MathObj> rows;
        if (view == nullptr) {
            ADD_FAILURE() << "no window for " << name;
            return rows;
        }
        view->notebook->settings.autoSimplify = 0;
        view->notebook->settings.autoCasing = 0;
        view->notebook->makeCurrent();
        MathObj root = view->notebook->root;
        for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
            if (ObjType(GetSubObj(root, i)) == OBJ_STATEMENT) {
                rows.push_back(GetSubObj(root, i));
            }
        }
        EXPECT_EQ(rows.size(), texts.size());
        return rows;
    }
    static std::string Press(oPoint p) {
        return "xdotool mousemove " + At(p) + " keydown ctrl sleep 0.2 mousedown 1 sleep 0.3";
    }
    static std::string MoveTo(oPoint p) { return " mousemove " + At(p) + " sleep 0.4"; }
    static std::string Release() { return " mouseup 1 sleep 0.2 keyup ctrl"; }
    static std::string Text(MathObj row) { return test::WriteExpr(StatementExpr(row)); }
    // Whether the notebook holds a conclusion written as `text`.
    static bool HasConclusion(FileView* view, const std::string& text) {
        MathObj root = view->notebook->root;
        for (int32_t i = FirstProp(root); i < SubObjCount(root); ++i) {
            MathObj row = GetSubObj(root, i);
            if (ObjType(row) == OBJ_CONCLUSION && Text(row) == text) {
                return true;
            }
        }
        return false;
    }
    static std::string Normal(const char* text) {
        return test::WriteExpr(test::ReadOwned(text).get());
    }

    test::TempFolder folder{"qv-drag"};
    int32_t opened = 0;
};

TEST_F(DragDropX11, ATermDraggedToTheEndOfItsSumMovesThereWithFeedbackOnTheWay) {
    FileView* view = nullptr;
    const std::vector<MathObj> rows = openRows(view, {"a+b+c"});
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(rows.empty());
    MathObj sum = StatementExpr(rows[0]);
    MathObj b = GetSubObj(sum, 1);
    SelectWhole(view, b);
    Screenshot("drag-0-before.png");
    const oZone box = AbsBox(sum);
    const oPoint end{box.right + 3, (box.top + box.bottom) / 2};
    const oPoint away{box.right + 300, box.bottom + 200};
    const oPoint endOnScreen = OnScreen(view, end);
    const std::string over = OutputPath("drag-1-over-gap.png");
    const std::string left = OutputPath("drag-2-left-gap.png");
    const int32_t unit = _dispMetrics[M_UNIT];
    // The feedback zone of the end gap, on the screen: right of c's right edge.
    const oZone c = AbsBox(GetSubObj(sum, 2));
    const oPoint gapTop = OnScreen(view, {c.right - 3 * unit + 1, box.top + 1});
    const oPoint gapBottom = OnScreen(view, {box.right + 2, box.bottom - 1});
    const oZone gap{gapTop.x, gapTop.y, gapBottom.x, gapBottom.y, 0, 0};
    RunDrag(Press(OnScreen(view, Centre(AbsBox(b)))) + MoveTo(endOnScreen) +
            "; import -display \"$DISPLAY\" -window root " + over + "; xdotool" +
            MoveTo(OnScreen(view, away)) + "; import -display \"$DISPLAY\" -window root " + left +
            "; xdotool" + MoveTo(endOnScreen) + Release());
    // Inverted feedback darkens the gap while the pointer is over it, and goes with it.
    EXPECT_LT(MeanOf(over, gap), 0.5);
    EXPECT_GT(MeanOf(left, gap), 0.8);
    Notebook& notebook = *view->notebook;
    MathObj conclusion = GetSubObj(notebook.root, IndexInParent(rows[0]) + 1);
    ASSERT_NE(conclusion, nullptr);
    EXPECT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
    EXPECT_EQ(Text(conclusion), "a+b+c=a+c+b");
    Screenshot("drag-3-commuted.png");
}

TEST_F(DragDropX11, AnEmptyDropLeavesTheViewAsItWas) {
    FileView* view = nullptr;
    const std::vector<MathObj> rows = openRows(view, {"a+b+c", "x=2"});
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(rows.empty());
    SelectWhole(view, GetSubObj(StatementExpr(rows[0]), 1));
    const oZone all = AbsBox(view->notebook->root);
    const oZone area{all.left, all.top, all.right + 200, all.bottom + 100, 0, 0};
    const std::vector<uint32_t> before = test::ReadViewPixels(view, area).rgb;
    const size_t count = SubObjCount(view->notebook->root);
    const oPoint b = OnScreen(view, Centre(AbsBox(GetSubObj(StatementExpr(rows[0]), 1))));
    const oPoint empty = OnScreen(view, {all.right + 150, all.bottom + 60});
    RunDrag(Press(b) + MoveTo({b.x + 20, b.y + 15}) + MoveTo(empty) + Release());
    EXPECT_EQ(static_cast<size_t>(SubObjCount(view->notebook->root)), count);
    EXPECT_TRUE(test::ReadViewPixels(view, area).rgb == before);
    Screenshot("drag-4-empty-drop.png");
}

TEST_F(DragDropX11, AnEquationDroppedOnTheRightSideOfARelationSubstitutes) {
    FileView* view = nullptr;
    const std::vector<MathObj> rows = openRows(view, {"x=2", "y=x^2+x"});
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(rows.empty());
    SelectWhole(view, StatementExpr(rows[0]));
    MathObj side = GetSubObj(StatementExpr(rows[1]), 1);
    const oZone power = AbsBox(GetSubObj(side, 0));
    const oZone last = AbsBox(GetSubObj(side, 1));
    const oPoint plus{(power.right + last.left) / 2, (last.top + last.bottom) / 2};
    RunDrag(Press(OnScreen(view, Centre(AbsBox(StatementExpr(rows[0]))))) +
            MoveTo(OnScreen(view, plus)) + "; import -display \"$DISPLAY\" -window root " +
            OutputPath("drag-5-over-side.png") + "; xdotool" + MoveTo(OnScreen(view, plus)) +
            Release());
    MathObj conclusion = GetSubObj(view->notebook->root, IndexInParent(rows[1]) + 1);
    ASSERT_NE(conclusion, nullptr);
    EXPECT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
    EXPECT_EQ(Text(conclusion), "y=2^2+2");
    Screenshot("drag-6-substituted.png");
}

TEST_F(DragDropX11, APartDroppedOnTheZonesAroundItsRelationIsIsolatedOrMovedOver) {
    FileView* view = nullptr;
    const std::vector<MathObj> rows = openRows(view, {"2*x+3=7"});
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(rows.empty());
    MathObj relation = StatementExpr(rows[0]);
    SelectWhole(view, GetSubObj(GetSubObj(GetSubObj(relation, 0), 0), 1));
    const oZone rowBox = AbsBox(rows[0]);
    const int32_t w = _dispMetrics[M_CELL];
    const oPoint zone0{rowBox.left + w / 2, (rowBox.top + rowBox.bottom) / 2};
    const oPoint x = Centre(AbsBox(GetSubObj(GetSubObj(GetSubObj(relation, 0), 0), 1)));
    RunDrag(Press(OnScreen(view, x)) + MoveTo(OnScreen(view, zone0)) +
            "; import -display \"$DISPLAY\" -window root " + OutputPath("drag-7-zone0.png") +
            "; xdotool" + MoveTo(OnScreen(view, zone0)) + Release());
    EXPECT_TRUE(HasConclusion(view, Normal("x=(1/2)*(7+(-3))")));
    // Moving 3 over: dropped on the right side.
    SelectWhole(view, GetSubObj(GetSubObj(relation, 0), 1));
    const oPoint three = Centre(AbsBox(GetSubObj(GetSubObj(relation, 0), 1)));
    const oPoint right = Centre(AbsBox(GetSubObj(relation, 1)));
    RunDrag(Press(OnScreen(view, three)) + MoveTo(OnScreen(view, right)) + Release());
    EXPECT_TRUE(HasConclusion(view, Normal("2*x=7+(-3)")));
    Screenshot("drag-8-isolated-and-moved-over.png");
}

TEST_F(DragDropX11, AControlDoubleClickSimplifiesTheSelectedPart) {
    FileView* view = nullptr;
    const std::vector<MathObj> rows = openRows(view, {"y=x+x"});
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(rows.empty());
    MathObj side = GetSubObj(StatementExpr(rows[0]), 1);
    SelectWhole(view, side);
    const oZone a = AbsBox(GetSubObj(side, 0));
    const oZone b = AbsBox(GetSubObj(side, 1));
    const oPoint plus = OnScreen(view, {(a.right + b.left) / 2, (a.top + a.bottom) / 2});
    RunDrag("xdotool mousemove " + At(plus) +
            " keydown ctrl sleep 0.2 click --repeat 2 --delay 60 1" + " sleep 0.3 keyup ctrl");
    MathObj conclusion = GetSubObj(view->notebook->root, IndexInParent(rows[0]) + 1);
    ASSERT_NE(conclusion, nullptr);
    EXPECT_EQ(ObjType(conclusion), OBJ_CONCLUSION);
    EXPECT_EQ(Text(conclusion), "y=2*x");
    Screenshot("drag-9-double-click-simplified.png");
}

// The caret off the picture and held off, so that two readings of the view differ only where
// the drawing does.
class HiddenCaret {
public:
    explicit HiddenCaret(FileView* view)
        : savedBlinkTime_(_nextBlinkTime) {
        _nextBlinkTime = std::numeric_limits<int32_t>::max();
        SetCurPort(view);
        if (_caretOn) {
            ToggleCaret();
        }
    }
    ~HiddenCaret() { _nextBlinkTime = savedBlinkTime_; }
    HiddenCaret(const HiddenCaret&) = delete;
    HiddenCaret& operator=(const HiddenCaret&) = delete;
    HiddenCaret(HiddenCaret&&) = delete;
    HiddenCaret& operator=(HiddenCaret&&) = delete;

private:
    int32_t savedBlinkTime_;
};

// What the view shows now, then the same view drawn again from exposures of its whole window:
// the count of pixels that differ.
int32_t PixelsOffFromARedraw(FileView* view, const oZone& zone, const std::string& name) {
    Settle();
    const test::ReadPixels shown = test::ReadViewPixels(view, zone);
    Screenshot(name + "-shown.png");
    Display* display = XtDisplay(WindowOf(view)->port()->drawArea());
    XClearArea(display, XtWindow(WindowOf(view)->port()->drawArea()), 0, 0, 0, 0, True);
    XSync(display, False);
    Settle();
    const test::ReadPixels redrawn = test::ReadViewPixels(view, zone);
    Screenshot(name + "-redrawn.png");
    EXPECT_FALSE(shown.empty());
    return test::DifferingPixels(shown, redrawn);
}

// x+y=3 and x-y=1 typed, y isolated in the first, and the isolated y=-x+3 dragged with Control
// onto the y of the second, twice: each drop puts a conclusion under the second row and moves
// the rows below it down. The view shows after each drop what a redraw of the whole window
// from its exposures shows: no row cut off, no highlight left behind, none drawn over another.
TEST_F(DragDropX11, TheViewAfterASubstitutionDropIsWhatARedrawShows) {
    DoCommand(CMD_FILE_NEW);
    Settle();
    FileView* view = _frontFileView;
    ASSERT_NE(view, nullptr);
    Notebook& notebook = *view->notebook;
    test::FocusNotebook(view);
    test::Shell("xdotool type --delay 60 'x+y=3'");
    test::Shell("xdotool key Return");
    test::Shell("xdotool type --delay 60 'x-y=1'");
    test::Shell("xdotool key Return");
    Settle();
    const auto statement = [&notebook](const std::string& text) -> MathObj {
        for (int32_t i = FirstProp(notebook.root); i < SubObjCount(notebook.root); ++i) {
            MathObj row = GetSubObj(notebook.root, i);
            if (IsStatementOrConclusion(row) && Text(row) == text) {
                return row;
            }
        }
        return nullptr;
    };
    MathObj first = statement("x+y=3");
    MathObj second = statement("x-y=1");
    ASSERT_NE(first, nullptr) << test::RowsText(notebook);
    ASSERT_NE(second, nullptr) << test::RowsText(notebook);
    SelectWhole(view, GetSubObj(GetSubObj(StatementExpr(first), 0), 1));
    test::ChooseMenu(view, {"ManipulateMenu", "ManipulateIsolate"});
    Settle();
    MathObj isolated = statement("y=-x+3");
    ASSERT_NE(isolated, nullptr) << test::RowsText(notebook);
    const HiddenCaret caret(view);
    // The part of the view the window shows, from its top left.
    const oZone& shown = view->bounds;
    const oZone zone{shown.left,
                     shown.top,
                     shown.left + std::min<int32_t>(shown.width(), 600),
                     shown.top + std::min<int32_t>(shown.height(), 420),
                     0,
                     0};
    for (int32_t drop = 1; drop <= 2; ++drop) {
        SCOPED_TRACE(drop);
        const int32_t rowsBefore = SubObjCount(notebook.root);
        SelectWhole(view, StatementExpr(isolated));
        // The y of x-y=1: the operand of the negated term.
        MathObj y = GetSubObj(GetSubObj(GetSubObj(StatementExpr(second), 0), 1), 0);
        ASSERT_EQ(test::WriteExpr(y), "y");
        RunDrag(Press(OnScreen(view, Centre(AbsBox(StatementExpr(isolated))))) +
                MoveTo(OnScreen(view, Centre(AbsBox(y)))) +
                MoveTo(OnScreen(view, Centre(AbsBox(y)))) + Release());
        ASSERT_EQ(SubObjCount(notebook.root), rowsBefore + 1) << test::RowsText(notebook);
        MathObj made = GetSubObj(notebook.root, IndexInParent(second) + 1);
        ASSERT_EQ(ObjType(made), OBJ_CONCLUSION) << test::RowsText(notebook);
        EXPECT_EQ(PixelsOffFromARedraw(view, zone, "drop-redraw-" + std::to_string(drop)), 0);
        // And both show every row: the last, below the moved ones, is drawn, not cut off.
        const test::ReadPixels last =
            test::ReadViewPixels(view, AbsBox(GetSubObj(notebook.root, rowsBefore)));
        int32_t inked = 0;
        for (const uint32_t rgb : last.rgb) {
            inked += test::ChannelSum(rgb) < 3 * 128 ? 1 : 0;
        }
        EXPECT_GT(inked, 10);
    }
}

} // namespace
} // namespace qv

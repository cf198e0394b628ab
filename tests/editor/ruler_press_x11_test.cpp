// The ruler of a comment in a real notebook window: a tab stop and the right margin dragged
// with the pointer, then the notebook saved and opened again with the new positions.
// Screenshots go to test-output/.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "dispatch/open_document.h"
#include "display/comment_edit.h"
#include "display/disp_metrics.h"
#include "display/file_view.h"
#include "display/layout.h"
#include "editor/expr.h"
#include "editor/layout.h"
#include "editor/paragraph.h"
#include "editor/ruler.h"
#include "math/store.h"
#include "math/type_chars.h"
#include "notebook/comment_rows.h"
#include "notebook/file_writer.h"
#include "notebook/notebook.h"
#include "support/app_display.h"
#include "support/pointer_actions.h"
#include "support/temp_folder.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "x11/file_names.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

using test::At;
using test::FocusNotebook;
using test::RunDrag;
using test::Screenshot;
using test::Settle;
using test::Shell;

MathObj FirstRow(Notebook& notebook) {
    return SubObjCount(notebook.root) > FirstSubObjIndex(notebook.root)
               ? GetSubObj(notebook.root, FirstSubObjIndex(notebook.root))
               : nullptr;
}

eDxString* ParagraphOf(MathObj comment) {
    return dynamic_cast<eDxString*>(CommentContent(comment));
}

// The paragraph's box in the view, as the click handling computes it, and the resolution
// the view measures with.
struct PaneBox {
    eDrawBox box;
    int32_t r = 0;
};
PaneBox BoxInView(FileView* view, MathObj comment) {
    GetObjBox(comment);
    const auto& m = _dispMetrics;
    const oPoint origin = _editOrigin;
    _editOrigin = oPoint{m[M_ABS_LEFT], m[M_ABS_TOP]};
    const DrawStateSaver saved;
    _editPane = view;
    eComputeScreenBox(*ParagraphOf(comment));
    PaneBox out{_drawRect, eResolution()};
    _editOrigin = origin;
    return out;
}

// A point of the view on the screen.
oPoint Screen(FileView* view, int32_t x, int32_t y) {
    Position sx = 0;
    Position sy = 0;
    XtTranslateCoords(test::WindowOf(view)->port()->drawArea(), static_cast<Position>(x),
                      static_cast<Position>(y), &sx, &sy);
    return oPoint{sx, sy};
}

// The device offset of a position in points at resolution r.
int32_t Offset(int32_t points, int32_t r) {
    return (r * points + RESOLUTION_POINTS / 2) / RESOLUTION_POINTS;
}

std::string Drag(oPoint from, oPoint to) {
    return "xdotool mousemove " + At(from) + " sleep 0.2 mousedown 1 sleep 0.3 mousemove " +
           At({(from.x + to.x) / 2, (from.y + to.y) / 2}) + " sleep 0.3 mousemove " + At(to) +
           " sleep 0.4 mouseup 1 sleep 0.2";
}

class RulerPressX11 : public test::WindowFixture {
protected:
    test::TempFolder folder{"qv-ruler"};
};

TEST_F(RulerPressX11, DraggedStopAndMarginAreSavedAndReadBack) {
    DoCommand(CMD_FILE_NEW);
    Settle();
    FileView* view = _frontFileView;
    ASSERT_NE(view, nullptr);
    FocusNotebook(view);
    Shell("xdotool key KP_Enter");
    Settle();
    Shell("xdotool type --delay 40 'one two'");
    Settle();
    DoCommand(CMD_TOGGLE_RULERS);
    // Wide enough to show the right margin, and clear of the palette.
    xSetWindowBounds(test::WindowOf(view), oZone{20, 300, 1000, 700, 0, 0});
    Settle();
    MathObj comment = FirstRow(*view->notebook);
    ASSERT_NE(comment, nullptr);
    ASSERT_EQ(ObjType(comment), OBJ_COMMENT);
    ASSERT_NE(ParagraphOf(comment), nullptr);
    ASSERT_EQ(ParagraphOf(comment)->width, 468);
    Screenshot("ruler-1-shown.png");

    // The stop at 144 points, grabbed on its marker, is dropped at 200 points.
    PaneBox p = BoxInView(view, comment);
    const eRulerMeasures m = eRulerMeasuresFor(p.r);
    const int32_t markerY = p.box.top + m.tickBase + m.markerHeight / 2 + m.stroke;
    RunDrag(Drag(Screen(view, p.box.left + Offset(144, p.r), markerY),
                 Screen(view, p.box.left + Offset(200, p.r), markerY)));
    Settle();
    Screenshot("ruler-2-stop-dragged.png");
    eDxString* paragraph = ParagraphOf(comment);
    ASSERT_NE(paragraph, nullptr);
    EXPECT_NEAR(eTabPosition(paragraph->tabStops[1]), 200, 1);

    // The right margin, grabbed just left of it, is dropped at 300 points.
    p = BoxInView(view, comment);
    const int32_t marginY = p.box.top + m.tickBase / 2;
    const int32_t margin = p.box.left + Offset(468, p.r);
    RunDrag(Drag(Screen(view, margin - 1, marginY),
                 Screen(view, p.box.left + Offset(300, p.r) - 1, marginY)));
    Settle();
    Screenshot("ruler-3-margin-dragged.png");
    paragraph = ParagraphOf(comment);
    EXPECT_NEAR(paragraph->width, 300, 1);

    const std::string path = folder.path() + "/ruler.pld";
    ASSERT_TRUE(SaveNotebook(*view->notebook, path.c_str(), nullptr));
    view->notebook->changed = false;
    ASSERT_TRUE(OpenDocumentArg(path.c_str(), xGetFileType(path)));
    Settle();
    FileView* reopened = _frontFileView;
    ASSERT_NE(reopened, view);
    MathObj read = FirstRow(*reopened->notebook);
    ASSERT_NE(read, nullptr);
    eDxString* stored = ParagraphOf(read);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->tabStops[1], paragraph->tabStops[1]);
    EXPECT_EQ(eTabKind(stored->tabStops[1]), 0);
    EXPECT_EQ(stored->width, paragraph->width);
    Screenshot("ruler-4-reopened.png");
}

} // namespace
} // namespace qv

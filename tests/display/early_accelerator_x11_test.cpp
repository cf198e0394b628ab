// A user types at a notebook as soon as its window shows, ending with a menu's accelerator
// (Ctrl+O), before the program has made the window's pulldowns, which it does once the window
// is up: the server takes the keys before it holds the accelerators' grabs. The row typed is
// made and the accelerator's command runs, with the pointer over the notebook as elsewhere.

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include "display/file_view.h"
#include "notebook/notebook.h"
#include "notebook/open_notebook.h"
#include "support/app_display.h"
#include "support/rows_text.h"
#include "support/temp_folder.h"
#include "support/view_points.h"
#include "support/wait_bound.h"
#include "support/window_fixture.h"
#include "x11/graphics.h"
#include "x11/menus.h"
#include "x11/runner_seam.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

using test::Shell;

// Counts the times a notebook to open is asked for, and answers each as cancelled.
class OpenAsked final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* record, RealRunner real) override {
        if (runner == "xAskOpenFile") {
            ++asked;
            return 0;
        }
        return real(record);
    }
    int asked = 0;

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

// Whether a key press with Control waits in the connection's queue; nothing leaves the queue.
bool ControlPressQueued(Display* display) {
    bool seen = false;
    XEvent event{};
    (void)XCheckIfEvent(
        display, &event,
        [](Display* /*display*/, XEvent* queued, XPointer arg) -> Bool {
            if (queued->type == KeyPress && (queued->xkey.state & ControlMask) != 0) {
                *reinterpret_cast<bool*>(arg) = true;
            }
            return False;
        },
        reinterpret_cast<XPointer>(&seen));
    return seen;
}

// Waits, handling nothing, until the server has sent the connection the Control chord typed.
bool WaitForControlPress(Display* display) {
    const auto until = std::chrono::steady_clock::now() + test::WAIT_BOUND;
    for (;;) {
        XSync(display, False);
        if (ControlPressQueued(display)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

struct PointerCase {
    const char* name;
    // Over the notebook's drawing area, or off the window.
    bool overTheNotebook;
};

class EarlyAccelerator : public test::WindowFixture,
                         public ::testing::WithParamInterface<PointerCase> {
protected:
    test::TempFolder folder{"qv-early-accelerator"};
};

TEST_P(EarlyAccelerator, AChordTypedAsTheWindowShowsRunsItsCommand) {
    folder.writeFile("work.pld", "~v356 200\n~w40 40 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n");
    FileView* view = FileViewOf(OpenNotebookFile(folder.path() + "/work.pld", false));
    ASSERT_NE(view, nullptr);
    InternalWindowPort* port = test::WindowOf(view)->port();
    ASSERT_NE(port->menus, nullptr);
    test::pumpEvents(50);
    ASSERT_NE(XtIsRealized(port->shell), 0);
    const std::string shell = std::to_string(XtWindow(port->shell));
    const std::string area = std::to_string(XtWindow(port->drawArea()));
    Shell("xdotool search --sync --onlyvisible --name '^work.pld$' >/dev/null");
    // What the window shows before its first idle turn: the menu bar alone.
    ASSERT_FALSE(port->menus->pulldownsMade);
    Shell(GetParam().overTheNotebook ? "xdotool mousemove --window " + area + " 150 100"
                                     : "xdotool mousemove 1200 1000");
    OpenAsked open;
    Shell("xdotool windowfocus --sync " + shell + " key y plus 1 Return ctrl+o");
    ASSERT_TRUE(WaitForControlPress(xgGraph.xoDisplay)) << "the keys never came";
    // The first turn makes the pulldowns, as the program's timer does, with the keys still
    // waiting to be read.
    xMakeWaitingPulldowns();
    ASSERT_TRUE(port->menus->pulldownsMade);
    EXPECT_TRUE(test::HandleUntil([&open] { return open.asked > 0; }))
        << "Ctrl+O asked for no notebook to open";
    EXPECT_EQ(open.asked, 1);
    view->notebook->makeCurrent();
    EXPECT_NE(test::RowsText(*view->notebook).find("y+1"), std::string::npos)
        << test::RowsText(*view->notebook);
}

std::string PointerCaseName(const ::testing::TestParamInfo<PointerCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Pointer, EarlyAccelerator,
                         ::testing::Values(PointerCase{"OverTheNotebook", true},
                                           PointerCase{"OffTheWindow", false}),
                         PointerCaseName);

} // namespace
} // namespace qv

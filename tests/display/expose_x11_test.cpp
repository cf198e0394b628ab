// A notebook window uncovered by another window is drawn again at once: the server's
// exposures alone, with no timer, key or click after them, bring back the picture it had
// before it was covered.

#include <cstdint>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "display/dispatch.h"
#include "display/file_view.h"
#include "support/new_notebook_fixture.h"
#include "support/read_pixels.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "x11/app_context.h"
#include "x11/graphics.h"

// Last: Xlib defines None and Complex.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

namespace qv {
namespace {

constexpr useconds_t EXPOSE_WAIT_US = 20000;

// Only the X events queued now and in the next moments are handled: no timer runs, so the
// idle redraw cannot repair what the exposures left.
void HandleXEventsOnly() {
    for (int turn = 0; turn < 10; ++turn) {
        XSync(xgGraph.xoDisplay, False);
        while ((XtAppPending(xAppContext()) & XtIMXEvent) != 0) {
            XtAppProcessEvent(xAppContext(), XtIMXEvent);
        }
        // A moment for the server to send what the change caused.
        usleep(EXPOSE_WAIT_US);
    }
}

class ExposeWindows : public test::NewNotebookFixture {};

TEST_F(ExposeWindows, AnUncoveredNotebookIsDrawnAgainFromItsExposuresAlone) {
    for (const char key : std::string("x^2+1")) {
        DoCommand(key);
    }
    DoCommand(CMD_NEW_STATEMENT);
    for (const char key : std::string("sin(y")) {
        DoCommand(key);
    }
    test::Settle();
    FileView* view = _frontFileView;
    const oZone zone{0, 0, 400, 160, 0, 0};
    const test::ReadPixels before = test::ReadViewPixels(view, zone);
    ASSERT_FALSE(before.empty());
    int32_t inked = 0;
    for (const uint32_t rgb : before.rgb) {
        inked += test::ChannelSum(rgb) < 3 * 128 ? 1 : 0;
    }
    ASSERT_GT(inked, 50) << "the rows are drawn";

    // Another program's window over the notebook, then gone.
    const oPoint corner = test::OnScreen(view, oPoint{zone.left, zone.top});
    Display* display = xgGraph.xoDisplay;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    const Window cover = XCreateWindow(
        display, DefaultRootWindow(display), corner.x, corner.y,
        static_cast<unsigned>(zone.width()), static_cast<unsigned>(zone.height()), 0,
        CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    HandleXEventsOnly();
    test::Screenshot("expose-covered.png");
    // Dragged away in steps, as a window is moved by hand: each step uncovers a strip.
    constexpr int STEPS = 8;
    for (int step = 1; step <= STEPS; ++step) {
        XMoveWindow(display, cover, corner.x + zone.width() * step / STEPS,
                    corner.y + zone.height() * step / (2 * STEPS));
        HandleXEventsOnly();
    }
    XDestroyWindow(display, cover);
    HandleXEventsOnly();
    test::Screenshot("expose-uncovered.png");

    const test::ReadPixels after = test::ReadViewPixels(view, zone);
    ASSERT_EQ(after.rgb.size(), before.rgb.size());
    int32_t differing = 0;
    for (size_t i = 0; i < before.rgb.size(); ++i) {
        differing += before.rgb[i] != after.rgb[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace qv

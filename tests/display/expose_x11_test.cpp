// A window of the program uncovered by another window is drawn again at once: the server's
// exposures alone, with no timer, key or click after them, bring back the picture it had
// before it was covered. The notebook window and the palette are checked.

#include <cstdint>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dispatch/dispatch.h"
#include "display/file_view.h"
#include "display/selection_hilite.h"
#include "support/new_notebook_fixture.h"
#include "support/read_pixels.h"
#include "support/steady_caret.h"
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

// Another program's window over `screen`, dragged away in steps as a window is moved by hand
// (each step uncovers a strip), then gone. Screenshots of the covered and the uncovered screen
// are kept as `name`-covered.png and `name`-uncovered.png.
void CoverAndDragAway(const oZone& screen, const std::string& name) {
    Display* display = xgGraph.xoDisplay;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    const Window cover = XCreateWindow(
        display, DefaultRootWindow(display), screen.left, screen.top,
        static_cast<unsigned>(screen.width()), static_cast<unsigned>(screen.height()), 0,
        CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    HandleXEventsOnly();
    test::Screenshot(name + "-covered.png");
    constexpr int STEPS = 8;
    for (int step = 1; step <= STEPS; ++step) {
        XMoveWindow(display, cover, screen.left + screen.width() * step / STEPS,
                    screen.top + screen.height() * step / (2 * STEPS));
        HandleXEventsOnly();
    }
    XDestroyWindow(display, cover);
    HandleXEventsOnly();
    test::Screenshot(name + "-uncovered.png");
}

int32_t Inked(const test::ReadPixels& pixels) {
    int32_t inked = 0;
    for (const uint32_t rgb : pixels.rgb) {
        inked += test::ChannelSum(rgb) < 3 * 128 ? 1 : 0;
    }
    return inked;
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
    // The caret after "sin(y" is part of the picture: shown, and held still, as an expose
    // draws it. A blink between the two readings would differ by its line alone.
    const test::SteadyCaret caret(view);
    ASSERT_TRUE(_caretOn);
    const oZone zone{0, 0, 400, 160, 0, 0};
    const test::ReadPixels before = test::ReadViewPixels(view, zone);
    ASSERT_FALSE(before.empty());
    ASSERT_GT(Inked(before), 50) << "the rows are drawn";
    const oPoint corner = test::OnScreen(view, oPoint{zone.left, zone.top});
    CoverAndDragAway(
        oZone{corner.x, corner.y, corner.x + zone.width(), corner.y + zone.height(), 0, 0},
        "expose-notebook");
    EXPECT_EQ(test::DifferingPixels(before, test::ReadViewPixels(view, zone)), 0);
}

// The palette, at the top left of the screen, the same way.
TEST_F(ExposeWindows, AnUncoveredPaletteIsDrawnAgainFromItsExposuresAlone) {
    test::Settle();
    const oZone zone{0, 0, 480, 100, 0, 0};
    const test::ReadPixels before = test::ReadScreenPixels(zone);
    ASSERT_FALSE(before.empty());
    ASSERT_GT(Inked(before), 500) << "the palette is drawn";
    CoverAndDragAway(zone, "expose-palette");
    EXPECT_EQ(test::DifferingPixels(before, test::ReadScreenPixels(zone)), 0);
}

} // namespace
} // namespace qv

// A lesson's pause draws the windows uncovered meanwhile. Under a window manager a page's
// dialog is taken down some moments after its button is pressed, so the notebook's exposures
// come while the lesson pauses before its steps: drawn only by the main loop later, the
// notebook showed blank rows around the typed one and the selection's highlight on an empty
// row. Here the exposures are queued before the pause and no other event is handled.

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "dispatch/dispatch.h"
#include "display/file_view.h"
#include "display/highlight.h"
#include "lessons/lesson_run.h"
#include "notebook/selection.h"
#include "support/new_notebook_fixture.h"
#include "support/read_pixels.h"
#include "support/view_points.h"
#include "support/window_fixture.h"
#include "x11/graphics.h"
#include "x11/process_services.h"

// Last: Xlib defines None and Complex.
#include <X11/Xlib.h>

namespace qv {
namespace {

// A press is queued: the pause ends after its first turn, as when the user clicks at once.
class PauseEndsAtOnce final : public KeyEventSource {
public:
    std::optional<bool> takeEscape() override { return false; }
    bool pressPending() override { return true; }

private:
    ScopedSeam<KeyEventSource> installed{*this};
};

class LessonPauseX11 : public test::NewNotebookFixture {};

TEST_F(LessonPauseX11, TheNotebookUncoveredBeforeThePauseIsDrawnByIt) {
    for (const char key : std::string("x^2+1")) {
        DoCommand(key);
    }
    DoCommand(CMD_NEW_STATEMENT);
    for (const char key : std::string("z^3-4*z+1")) {
        DoCommand(key);
    }
    // No insertion point: a blinking caret would change the pixels on its own.
    ShowSelection(false);
    UnselectAll();
    test::Settle();
    FileView* view = _frontFileView;
    const oZone zone{0, 0, 400, 120, 0, 0};
    const test::ReadPixels before = test::ReadViewPixels(view, zone);
    ASSERT_FALSE(before.empty());

    // A window over the rows (the lesson page), gone again; its exposures wait in the queue.
    Display* display = xgGraph.xoDisplay;
    const oPoint corner = test::OnScreen(view, oPoint{zone.left, zone.top});
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    const Window cover = XCreateWindow(
        display, DefaultRootWindow(display), corner.x, corner.y,
        static_cast<unsigned>(zone.width()), static_cast<unsigned>(zone.height()), 0,
        CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    XDestroyWindow(display, cover);
    XSync(display, False);
    test::Screenshot("lesson-pause-uncovered.png");
    ASSERT_GT(test::DifferingPixels(before, test::ReadViewPixels(view, zone)), 0)
        << "the uncovered rows wait for their exposures";

    {
        const PauseEndsAtOnce press;
        LessonPause();
    }
    test::Screenshot("lesson-pause-drawn.png");
    EXPECT_EQ(test::DifferingPixels(before, test::ReadViewPixels(view, zone)), 0);
}

} // namespace
} // namespace qv

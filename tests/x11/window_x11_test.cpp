#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
// The X headers come after the test framework: their macros (None, Bool) are names to it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <Xm/Xm.h>

#include "app/run_loop.h"
#include "base/error_stack.h"
#include "framework/owned.h"
#include "framework/pixel_format.h"
#include "framework/scroll_bars.h"
#include "framework/update_list.h"
#include "framework/zone.h"
#include "support/alert_log.h"
#include "support/app_display.h"
#include "support/colours.h"
#include "support/stub_browser.h"
#include "support/wait_bound.h"
#include "x11/browser_launcher.h"
#include "x11/canvas_widget.h"
#include "x11/colour_manager.h"
#include "x11/graphics.h"
#include "x11/input.h"
#include "x11/menus.h"
#include "x11/pixmap.h"
#include "x11/pixmap_refusals.h"
#include "x11/scroll_pane.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

using test::BLACK;

// The content of the test window: records what reaches it and can be told to fail.
class RecordingContent : public oScrollPane {
public:
    bool keyDown(int32_t keyCode) override {
        if (failOnKey) {
            failOnKey = false;
            xThrowError(oUserInterruptError);
        }
        keys.push_back(keyCode);
        return true;
    }
    void click(oPoint point) override {
        clicks.push_back(point);
        doubles.push_back(_doubleClick != 0);
    }
    bool idle() override {
        ++idles;
        if (failOnIdle) {
            xThrowError(oUserInterruptError);
        }
        return true;
    }
    void drawView(const oZone& zone) override { drawn.push_back(zone); }
    CursorAnswer adjustCursor(oPoint point) override {
        ++cursorLooks;
        return oScrollPane::adjustCursor(point);
    }
    void invalidate(const oZone* zone) override {
        if (zone != nullptr) {
            invalidated.push_back(*zone);
        }
        oScrollPane::invalidate(zone);
    }

    std::vector<int32_t> keys;
    std::vector<oPoint> clicks;
    std::vector<bool> doubles;
    std::vector<oZone> drawn;
    std::vector<oZone> invalidated;
    int idles = 0;
    int cursorLooks = 0;
    bool failOnKey = false;
    bool failOnIdle = false;
};

std::string run(const std::string& command) {
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return command;
}

class TestWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::openAppDisplay()) << "no X display";
        content = oMake<RecordingContent>().release();
        const oZone where{40, 40, 440, 340, 0, 0};
        window = oScrollPane::newScrollingWindow(content, "Test window", &where, 0);
        content->windowReady();
        oScrollPane::setPanorama(content, 300, 2000, nullptr);
        window->activate();
        test::pumpEvents(150);
        _focusJustArrived = 0;
    }
    void TearDown() override {
        _runLoopIdle = false;
        oDestroy(window);
        test::pumpEvents(20);
    }

    [[nodiscard]] unsigned long canvas() const { return XtWindow(window->port()->drawArea()); }
    void focusCanvas() const {
        XSetInputFocus(xgGraph.xoDisplay, canvas(), RevertToParent, CurrentTime);
        test::pumpEvents(50);
    }

    oWindow* window = nullptr;
    RecordingContent* content = nullptr;
};

TEST_F(TestWindow, TypedKeysArriveAsKeyCodes) {
    focusCanvas();
    run("xdotool key a shift+Home ctrl+Return F1 Escape ctrl+alt+q shift+Return");
    test::pumpEvents(200);
    const std::vector<int32_t> expected{97, 321, 259, 384, 283, 1649, 333};
    EXPECT_EQ(content->keys, expected);
}

TEST_F(TestWindow, DoubleClickNeedsTimeAndPlace) {
    struct Case {
        const char* name = nullptr;
        const char* moves = nullptr;
        bool secondIsDouble = false;
    };
    const Case cases[] = {
        {"quick, same spot",
         "mousemove --window %lu 30 40 click 1 mousemove --window %lu 30 40 "
         "click 1",
         true},
        {"quick, 3 pixels off",
         "mousemove --window %lu 30 40 click 1 mousemove --window %lu 33 "
         "43 click 1",
         true},
        {"quick, 4 pixels off",
         "mousemove --window %lu 30 40 click 1 mousemove --window %lu 34 "
         "40 click 1",
         false},
        {"slow",
         "mousemove --window %lu 30 40 click 1 sleep 0.4 mousemove --window %lu 30 40 "
         "click 1",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        content->clicks.clear();
        content->doubles.clear();
        // A press elsewhere first, so that no earlier press pairs with the first one.
        test::pumpEvents(300);
        char command[256] = {};
        std::snprintf(command, sizeof command, c.moves, canvas(), canvas());
        run(std::string("xdotool ") + command);
        test::pumpEvents(200);
        ASSERT_EQ(content->doubles.size(), 2U);
        EXPECT_FALSE(content->doubles[0]);
        EXPECT_EQ(content->doubles[1], c.secondIsDouble);
    }
}

TEST_F(TestWindow, ScrollBarsFollowThePanorama) {
    auto* port = dynamic_cast<InternalScrollWindowPort*>(window->port());
    ASSERT_NE(port, nullptr);
    const int32_t visible = content->bounds.height();
    const auto down = port->barState(true);
    EXPECT_EQ(down.slider, visible * SCROLL_BAR_RANGE / 2000);
    EXPECT_EQ(down.increment, _screenResolution * SCROLL_BAR_RANGE / 2000);
    // The panorama is narrower than the view: the horizontal slider fills the bar.
    EXPECT_EQ(port->barState(false).slider, SCROLL_BAR_RANGE);

    content->drawn.clear();
    EXPECT_TRUE(port->scrollYFromBar(5000, /*drawNow=*/true, /*setBar=*/true) ||
                port->scrollY == 1000);
    EXPECT_EQ(port->scrollY, 1000);
    EXPECT_EQ(content->bounds.top, 1000);
    EXPECT_EQ(port->barState(true).value, 5000);
    ASSERT_FALSE(content->drawn.empty());
    // Only the uncovered strip is drawn: the whole view, since it moved by more than its
    // height.
    EXPECT_EQ(content->drawn.front().top, 1000);

    // At the bottom, a growing panorama keeps the view at its end.
    (void)port->scrollToY(2000, /*drawNow=*/true, /*setBar=*/true);
    EXPECT_EQ(port->scrollY, 2000 - visible);
    oScrollPane::setPanorama(content, 300, 2500, nullptr);
    EXPECT_EQ(port->scrollY, 2500 - visible);
    // Further up it stays.
    (void)port->scrollToY(100, /*drawNow=*/true, /*setBar=*/true);
    oScrollPane::setPanorama(content, 300, 3000, nullptr);
    EXPECT_EQ(port->scrollY, 100);
}

TEST_F(TestWindow, SmallScrollDrawsOnlyTheStrip) {
    auto* port = dynamic_cast<InternalScrollWindowPort*>(window->port());
    ASSERT_NE(port, nullptr);
    content->drawn.clear();
    (void)port->scrollToY(30, /*drawNow=*/true, /*setBar=*/true);
    ASSERT_EQ(content->drawn.size(), 1U);
    EXPECT_EQ(content->drawn[0].top, content->bounds.bottom - 30);
    EXPECT_EQ(content->drawn[0].bottom, content->bounds.bottom);
}

// The canvas pixels of a row, '#' for black and '.' for anything else.
std::string canvasRow(unsigned long window, int32_t y, int32_t left, int32_t count) {
    XImage* image = XGetImage(xgGraph.xoDisplay, window, left, y, static_cast<unsigned>(count), 1,
                              AllPlanes, ZPixmap);
    std::string row;
    for (int32_t x = 0; x < count; ++x) {
        row += XGetPixel(image, x, 0) == BlackPixel(xgGraph.xoDisplay, 0) ? '#' : '.';
    }
    XDestroyImage(image);
    return row;
}

TEST_F(TestWindow, ScrollZoneErasesTheUncoveredStrip) {
    struct Case {
        const char* name = nullptr;
        int32_t dx = 0;
        int32_t dy = 0;
        // Column 5 of rows 0..9 and row 5 of columns 0..9 of the zone afterwards.
        const char* column = nullptr;
        const char* row = nullptr;
    };
    constexpr Case CASES[] = {
        {"down by 5: top strip", 0, 5, ".....#####", "##########"},
        {"up by 5: bottom strip", 0, -5, "#####.....", ".........."},
        {"right by 3: left strip", 3, 0, "##########", "...#######"},
        {"too far: nothing happens", 0, 10, "##########", "##########"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const oZone zone{content->bounds.left,
                         content->bounds.top,
                         content->bounds.left + 10,
                         content->bounds.top + 10,
                         0,
                         0};
        content->paintZone(zone, &BLACK);
        content->scrollZone(zone, c.dx, c.dy);
        XSync(xgGraph.xoDisplay, False);
        const int32_t left = zone.left + content->originX;
        const int32_t top = zone.top + content->originY;
        std::string column;
        for (int32_t y = 0; y < 10; ++y) {
            column += canvasRow(canvas(), top + y, left + 5, 1);
        }
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(canvasRow(canvas(), top + 5, left, 10), c.row);
    }
}

// Which strip of the view a scroll leaves to be drawn.
enum class Strip { TOP, BOTTOM, LEFT, RIGHT, WHOLE };

oZone stripOf(const oZone& view, Strip strip, int32_t size) {
    switch (strip) {
    case Strip::TOP:
        return {view.left, view.top, view.right, view.top + size, 0, 0};
    case Strip::BOTTOM:
        return {view.left, view.bottom - size, view.right, view.bottom, 0, 0};
    case Strip::LEFT:
        return {view.left, view.top, view.left + size, view.bottom, 0, 0};
    case Strip::RIGHT:
        return {view.right - size, view.top, view.right, view.bottom, 0, 0};
    case Strip::WHOLE:
        return view;
    }
    return view;
}

TEST_F(TestWindow, ScrollByCopiesWhatStaysAndDrawsOrInvalidatesTheRest) {
    struct Case {
        const char* name = nullptr;
        int32_t delta = 0;
        bool vertical = false;
        bool drawNow = false;
        Strip strip = Strip::WHOLE;
        // Size of the strip; 0 for the whole view.
        int32_t size = 0;
    };
    constexpr Case CASES[] = {
        {"picture down, drawn", 30, true, true, Strip::TOP, 30},
        {"picture up, drawn", -30, true, true, Strip::BOTTOM, 30},
        {"picture right, drawn", 20, false, true, Strip::LEFT, 20},
        {"picture left, drawn", -20, false, true, Strip::RIGHT, 20},
        {"picture down, invalidated", 30, true, false, Strip::TOP, 30},
        {"picture left, invalidated", -20, false, false, Strip::RIGHT, 20},
        {"a view's height, drawn whole", 10000, true, true, Strip::WHOLE, 0},
        {"past the width, invalidated whole", -10000, false, false, Strip::WHOLE, 0},
    };
    auto* port = dynamic_cast<InternalScrollWindowPort*>(window->port());
    ASSERT_NE(port, nullptr);
    // A panorama larger than the view both ways, shown from its middle.
    oScrollPane::setPanorama(content, 2000, 2000, nullptr);
    (void)port->scrollToX(500, /*drawNow=*/true, /*setBar=*/true);
    (void)port->scrollToY(500, /*drawNow=*/true, /*setBar=*/true);
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const oZone before = content->bounds;
        const int32_t extent = c.vertical ? before.height() : before.width();
        const int32_t delta = std::clamp(c.delta, -extent, extent);
        // A black square in the middle of the view keeps its place in the panorama.
        const oPoint mark{before.left + before.width() / 2, before.top + before.height() / 2};
        content->eraseZone(before);
        content->paintZone({mark.x - 5, mark.y - 5, mark.x + 5, mark.y + 5, 0, 0}, &BLACK);
        content->drawn.clear();
        content->invalidated.clear();

        content->scrollBy(delta, c.vertical, c.drawNow);
        const oZone after = content->bounds;
        EXPECT_EQ(after.top, before.top - (c.vertical ? delta : 0));
        EXPECT_EQ(after.left, before.left - (c.vertical ? 0 : delta));
        EXPECT_EQ(content->clip, after);
        const oZone strip = stripOf(after, c.strip, c.size);
        const std::vector<oZone>& wanted = c.drawNow ? content->drawn : content->invalidated;
        const std::vector<oZone>& unwanted = c.drawNow ? content->invalidated : content->drawn;
        ASSERT_EQ(wanted.size(), 1U);
        EXPECT_EQ(wanted[0], strip);
        EXPECT_TRUE(unwanted.empty());
        if (c.strip != Strip::WHOLE) {
            XSync(xgGraph.xoDisplay, False);
            EXPECT_EQ(canvasRow(canvas(), mark.y + content->originY, mark.x + content->originX, 1),
                      "#");
        }
        content->scrollBy(-delta, c.vertical, /*drawNow=*/false);
        EXPECT_EQ(content->bounds, before);
    }
}

// The scroll waits for no answer from the server: it draws the uncovered strip at once, and
// what a covering window kept from the copy is drawn once the server names it (a
// GraphicsExpose), at idle time, at the place the copy left it.
TEST_F(TestWindow, ScrollByDrawsWhatACoveringWindowKeptFromTheCopyOnceTheServerNamesIt) {
    Display* display = xgGraph.xoDisplay;
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, canvas(), DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                          &child);
    // A window over rows 100..119 of the canvas hides that part of the picture from the copy.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window cover =
        XCreateWindow(display, DefaultRootWindow(display), rootX, rootY + 100, 200, 20, 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    oScrollPane::setPanorama(content, 2000, 2000, nullptr);
    auto* port = dynamic_cast<InternalScrollWindowPort*>(window->port());
    ASSERT_NE(port, nullptr);
    (void)port->scrollToY(500, /*drawNow=*/true, /*setBar=*/true);
    test::pumpEvents(50);
    xIdleUpdate(false);
    test::pumpEvents(50);
    content->drawn.clear();
    const oZone before = content->bounds;

    const unsigned long known = LastKnownRequestProcessed(display);
    content->scrollBy(30, /*vertical=*/true, /*drawNow=*/true);
    EXPECT_EQ(LastKnownRequestProcessed(display), known) << "the scroll waited for the server";
    const oZone after = content->bounds;
    ASSERT_EQ(content->drawn.size(), 1U);
    EXPECT_EQ(content->drawn[0], (oZone{after.left, after.top, after.right, before.top, 0, 0}));
    // The picture's hidden rows 100..119 of the view never reached their new place, 30 rows
    // lower: the server says so, and they are drawn at idle time.
    test::pumpEvents(50);
    xIdleUpdate(false);
    test::pumpEvents(50);
    XDestroyWindow(display, cover);
    XSync(display, False);
    ASSERT_EQ(content->drawn.size(), 2U);
    EXPECT_EQ(content->drawn[1].top, before.top + 100);
    EXPECT_EQ(content->drawn[1].bottom, before.top + 120);
    EXPECT_EQ(content->drawn[1].left, after.left);
    EXPECT_GE(content->drawn[1].right, std::min(after.right, after.left + 200));
    test::pumpEvents(50);
}

TEST_F(TestWindow, TrackDragWithNoButtonDownOnlyEnds) {
    run("xdotool mousemove --window " + std::to_string(canvas()) + " 50 50");
    test::pumpEvents(50);
    int32_t moves = 0;
    std::vector<oPoint> ends;
    const int32_t answer = content->trackDrag([&](oPoint) { ++moves; },
                                              [&](oPoint at) {
                                                  ends.push_back(at);
                                                  return 7;
                                              });
    EXPECT_EQ(answer, 7);
    EXPECT_EQ(moves, 0);
    // It ends where the pointer is, as a quick click released there.
    const oPoint at{50 - content->originX, 50 - content->originY};
    EXPECT_EQ(ends, std::vector<oPoint>{at});
}

TEST_F(TestWindow, TrackDragFollowsThePointerUntilTheButtonComesUp) {
    const std::string to = "xdotool mousemove --window " + std::to_string(canvas());
    run(to + " 50 50 mousedown 1");
    test::pumpEvents(50);
    const oPoint origin{content->originX, content->originY};
    std::vector<oPoint> moves;
    int32_t feedbacks = 0;
    std::vector<oPoint> ends;
    const int32_t answer = content->trackDrag(
        [&](oPoint at) {
            moves.push_back(at);
            run(moves.size() == 1 ? to + " 60 70" : std::string("xdotool mouseup 1"));
        },
        [&](oPoint at) {
            ends.push_back(at);
            return 3;
        },
        [&](oPoint) { ++feedbacks; });
    EXPECT_EQ(answer, 3);
    const std::vector<oPoint> expected{{50 - origin.x, 50 - origin.y},
                                       {60 - origin.x, 70 - origin.y}};
    EXPECT_EQ(moves, expected);
    EXPECT_EQ(ends, std::vector<oPoint>{expected.back()});
    // The pointer never left the window: nothing scrolled.
    EXPECT_EQ(feedbacks, 0);
    EXPECT_EQ(content->originY, origin.y);
}

TEST_F(TestWindow, TrackDragBelowTheWindowScrollsDownStepByStep) {
    auto* port = dynamic_cast<InternalScrollWindowPort*>(window->port());
    ASSERT_NE(port, nullptr);
    const std::string to = "xdotool mousemove --window " + std::to_string(canvas());
    run(to + " 50 50 mousedown 1");
    test::pumpEvents(50);
    const int32_t below = port->drawAreaSize().height + 1;
    const int32_t increment = port->barState(true).increment;
    ASSERT_GT(increment, 0);
    std::vector<oPoint> moves;
    std::vector<oPoint> feedbacks;
    oPoint end{};
    (void)content->trackDrag(
        [&](oPoint at) {
            moves.push_back(at);
            if (moves.size() == 1) {
                run(to + " 50 " + std::to_string(below));
            }
        },
        [&](oPoint at) {
            end = at;
            return 0;
        },
        [&](oPoint at) {
            feedbacks.push_back(at);
            // Two scroll steps, each framed by a feedback before and after.
            if (feedbacks.size() == 4) {
                run("xdotool mouseup 1");
            }
        });
    // One pixel below the window scrolls by one increment a step.
    EXPECT_EQ(port->barState(true).value, 2 * increment);
    EXPECT_GT(port->scrollY, 0);
    ASSERT_EQ(feedbacks.size(), 4U);
    ASSERT_EQ(moves.size(), 4U);
    // Each step takes the feedback away and draws it back at the last point moved to,
    // then moves to the pointer in the scrolled view.
    EXPECT_EQ(feedbacks[0], moves[1]);
    EXPECT_EQ(feedbacks[1], moves[1]);
    EXPECT_EQ(feedbacks[2], moves[2]);
    EXPECT_EQ(feedbacks[3], moves[2]);
    EXPECT_EQ(moves[3], (oPoint{50 - content->originX, below - content->originY}));
    EXPECT_EQ(end, moves[3]);
}

TEST_F(TestWindow, ErrorsInCallbacksAndTimerTurnsAreShownAndTheLoopGoesOn) {
    test::AlertLog alerts;
    focusCanvas();
    content->failOnKey = true;
    run("xdotool key x y");
    test::pumpEvents(200);
    ASSERT_EQ(alerts.entries().size(), 1U);
    EXPECT_EQ(alerts.entries()[0].kind, AlertKind::ERROR);
    EXPECT_EQ(content->keys, std::vector<int32_t>{'y'});

    content->failOnIdle = true;
    xStartTimer();
    // The timer's turns come at its own pace: wait for three of them, however loaded the
    // machine.
    const auto until = std::chrono::steady_clock::now() + test::WAIT_BOUND;
    while ((alerts.entries().size() < 3 || content->idles < 2) &&
           std::chrono::steady_clock::now() < until) {
        test::pumpEvents(20);
    }
    // Every turn failed and was shown; the timer kept coming back.
    EXPECT_GE(alerts.entries().size(), 3U);
    EXPECT_GE(content->idles, 2);
    content->failOnIdle = false;
    _runLoopIdle = false;
}

TEST_F(TestWindow, BrowserNoticeIsFramedInTheFrontWindow) {
    test::StubBrowsers browsers({"x-www-browser"}, test::StubBrowsers::SearchPath::STAND_INS_FIRST);
    content->eraseZone(content->bounds);
    (void)xLaunchBrowser("http://example.org/help");
    XSync(xgGraph.xoDisplay, False);
    // The two frames cross the window's middle column above and below the texts.
    const int32_t middle = window->bounds.width() / 2;
    std::string column;
    for (int32_t y = 0; y < window->bounds.height() - 20; ++y) {
        column += canvasRow(canvas(), y, middle, 1);
    }
    EXPECT_GE(std::count(column.begin(), column.end(), '#'), 4) << column;
}

// The idle timer asks for the cursor many times a second: the content's hit test runs only
// when the pointer moved or something may have changed under it.
TEST_F(TestWindow, CursorIsLookedUpOnlyWhenThePointerMovedOrSomethingChanged) {
    Display* d = xgGraph.xoDisplay;
    XWarpPointer(d, 0, canvas(), 0, 0, 0, 0, 30, 40);
    XSync(d, False);
    xCursorMayHaveChanged();
    (void)xUpdateCursor(window);
    EXPECT_EQ(content->cursorLooks, 1);
    (void)xUpdateCursor(window);
    (void)xUpdateCursor(window);
    EXPECT_EQ(content->cursorLooks, 1);
    // The move's motion hint is input, which the run loop notes.
    XWarpPointer(d, 0, canvas(), 0, 0, 0, 0, 50, 60);
    XSync(d, False);
    xCursorMayHaveChanged();
    (void)xUpdateCursor(window);
    EXPECT_EQ(content->cursorLooks, 2);
    xCursorMayHaveChanged();
    (void)xUpdateCursor(window);
    (void)xUpdateCursor(window);
    EXPECT_EQ(content->cursorLooks, 3);
    // A key or a drawing changes what lies under the pointer, not where it is: the content is
    // asked again at the known place, and the server is sent no request (no round trip).
    xCursorShapeMayHaveChanged();
    const unsigned long before = NextRequest(d);
    (void)xUpdateCursor(window);
    EXPECT_EQ(content->cursorLooks, 4);
    EXPECT_EQ(NextRequest(d), before);
    // A pending redraw may have changed what lies under the pointer: the idle update looks.
    const oZone zone{10, 10, 20, 20, 0, 0};
    content->invalidate(&zone);
    xIdleUpdate(true);
    EXPECT_EQ(content->cursorLooks, 5);
}

// A quiet program does not ask the server where the pointer is: a move sends a motion hint,
// an event like any input, once until the pointer is looked at again.
TEST_F(TestWindow, PointerMoveAfterALookSendsOneMotionHint) {
    Display* d = xgGraph.xoDisplay;
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(d, canvas(), &attributes), 0);
    EXPECT_NE(attributes.your_event_mask & PointerMotionHintMask, 0);
    XWarpPointer(d, 0, canvas(), 0, 0, 0, 0, 30, 40);
    XSync(d, False);
    test::pumpEvents(50);
    xCursorMayHaveChanged();
    EXPECT_FALSE(xCursorLookIsCurrent());
    (void)xUpdateCursor(window);
    EXPECT_TRUE(xCursorLookIsCurrent());
    XEvent event{};
    XWarpPointer(d, 0, canvas(), 0, 0, 0, 0, 50, 60);
    XSync(d, False);
    ASSERT_NE(XCheckTypedWindowEvent(d, canvas(), MotionNotify, &event), 0);
    EXPECT_EQ(event.xmotion.is_hint, NotifyHint);
    // No look since: further moves send nothing more.
    XWarpPointer(d, 0, canvas(), 0, 0, 0, 0, 70, 80);
    XSync(d, False);
    EXPECT_EQ(XCheckTypedWindowEvent(d, canvas(), MotionNotify, &event), 0);
    // The next look, after the event marked the cursor stale, arms the hint again.
    xCursorMayHaveChanged();
    (void)xUpdateCursor(window);
    XWarpPointer(d, 0, canvas(), 0, 0, 0, 0, 90, 100);
    XSync(d, False);
    EXPECT_NE(XCheckTypedWindowEvent(d, canvas(), MotionNotify, &event), 0);
    test::pumpEvents(20);
}

// A hint taken by another loop than the program's own (a dialog's) still makes the next look
// ask the server where the pointer is: no further hint would come before it does.
TEST_F(TestWindow, AMotionHintTakenByAnyLoopMakesTheNextLookAskTheServer) {
    Display* d = xgGraph.xoDisplay;
    XWarpPointer(d, 0, canvas(), 0, 0, 0, 0, 30, 40);
    XSync(d, False);
    test::pumpEvents(50);
    xCursorMayHaveChanged();
    (void)xUpdateCursor(window);
    ASSERT_TRUE(xCursorLookIsCurrent());
    XWarpPointer(d, 0, canvas(), 0, 0, 0, 0, 50, 60);
    test::pumpEvents(50);
    EXPECT_FALSE(xCursorLookIsCurrent());
}

TEST_F(TestWindow, InvalidationBecomesOneExposeAtIdleTime) {
    content->drawn.clear();
    const oZone a{10, 10, 20, 20, 0, 0};
    const oZone b{50, 60, 70, 80, 0, 0};
    content->invalidate(&a);
    content->invalidate(&b);
    EXPECT_TRUE(content->drawn.empty());
    xIdleUpdate(false);
    test::pumpEvents(100);
    ASSERT_FALSE(content->drawn.empty());
    // The window redraws only the part the pending zones cover, not the whole view.
    EXPECT_EQ(content->drawn.size(), 1U);
    EXPECT_EQ(content->drawn[0].left, 10);
    EXPECT_EQ(content->drawn[0].top, 10);
    EXPECT_EQ(content->drawn[0].right, 70);
    EXPECT_EQ(content->drawn[0].bottom, 80);
}

// Zones reaching past the window's edges (a row partly scrolled away above the view, a
// theory running on far below it) are drawn where they lie in the window, and a zone wholly
// outside draws nothing: the expose carries its box as unsigned 16-bit numbers, and a
// negative top would wrap round to far below the window.
TEST_F(TestWindow, InvalidationPastTheWindowsEdgesDrawsWhatLiesInside) {
    auto* port = dynamic_cast<InternalScrollWindowPort*>(window->port());
    ASSERT_NE(port, nullptr);
    (void)port->scrollToY(200, /*drawNow=*/true, /*setBar=*/true);
    const oZone view = content->bounds;
    ASSERT_EQ(view.top, 200);
    struct Case {
        const char* name;
        std::vector<oZone> zones;
        bool drawn;
        oZone expected;
    };
    const std::vector<Case> cases{
        {"above the top edge and inside",
         {{10, 150, 40, 210, 0, 0}, {20, 260, 60, 280, 0, 0}},
         true,
         {10, 200, 60, 280, 0, 0}},
        {"from above the top to far below the bottom",
         {{0, 120, 80, 1900, 0, 0}},
         true,
         {0, 200, 80, view.bottom, 0, 0}},
        {"wholly above the view", {{10, 20, 40, 60, 0, 0}}, false, {}},
    };
    for (const Case& c : cases) {
        content->drawn.clear();
        for (const oZone& zone : c.zones) {
            content->invalidate(&zone);
        }
        xIdleUpdate(false);
        test::pumpEvents(100);
        if (!c.drawn) {
            EXPECT_TRUE(content->drawn.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(content->drawn.size(), 1U) << c.name;
        const oZone& got = content->drawn[0];
        EXPECT_EQ(std::vector<int32_t>({got.left, got.top, got.right, got.bottom}),
                  std::vector<int32_t>(
                      {c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << c.name;
    }
}

// The server's expose redraws the whole view, which draws what was invalidated before it: no
// second expose follows at idle time for the same pixels (as after an open, whose rows are
// invalidated before the window is first exposed).
TEST_F(TestWindow, ServerExposeTakesInTheInvalidationsBeforeIt) {
    Display* d = xgGraph.xoDisplay;
    const oZone a{10, 10, 20, 20, 0, 0};
    content->invalidate(&a);
    ASSERT_TRUE(window->port()->hasPendingUpdate());
    content->drawn.clear();
    XClearArea(d, canvas(), 0, 0, 0, 0, True);
    XSync(d, False);
    test::pumpEvents(100);
    ASSERT_EQ(content->drawn.size(), 1U);
    EXPECT_EQ(content->drawn[0].top, content->bounds.top);
    EXPECT_GT(content->drawn[0].bottom, 100);
    EXPECT_FALSE(window->port()->hasPendingUpdate());
    xIdleUpdate(false);
    test::pumpEvents(100);
    EXPECT_EQ(content->drawn.size(), 1U);
    // An invalidation after the expose is still drawn at idle time.
    content->invalidate(&a);
    xIdleUpdate(false);
    test::pumpEvents(100);
    ASSERT_EQ(content->drawn.size(), 2U);
    EXPECT_EQ(content->drawn[1].left, 10);
    EXPECT_EQ(content->drawn[1].bottom, 20);
}

TEST(Windows, CountComesDownExactlyAsItWentUp) {
    ASSERT_TRUE(test::openAppDisplay());
    const int32_t before = _openWindowCount;
    struct Case {
        const char* name = nullptr;
        uint8_t flags = 0;
        bool scrolling = false;
        int32_t counted = 0;
    };
    constexpr Case CASES[] = {
        {"document window", 0x07, false, 1},
        {"floater", 0x0D, false, 0},
        {"scrolling document", 0x07, true, 1},
        {"scrolling floater", 0x0D, true, 0},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        oWindow* made = nullptr;
        if (c.scrolling) {
            auto* pane = oMake<oScrollPane>().release();
            made = oScrollPane::newScrollingWindow(pane, c.name, nullptr,
                                                   static_cast<uint8_t>(c.flags & ~oMenuBarWin));
        } else {
            made = oPane::newWindow(oMake<oPane>().release(), c.name, nullptr,
                                    static_cast<uint8_t>(c.flags & ~oMenuBarWin));
        }
        EXPECT_EQ(_openWindowCount, before + c.counted);
        EXPECT_EQ(made->bounds, (oZone{0, 0, DEFAULT_WINDOW_SIZE, DEFAULT_WINDOW_SIZE, 0, 0}));
        EXPECT_EQ(made->close(), 1);
        EXPECT_EQ(_openWindowCount, before);
    }
}

TEST(Windows, MenuBarWindowsKeepTheirOwnMenus) {
    ASSERT_TRUE(test::openAppDisplay());
    oWindow* first = oPane::newWindow(oMake<oPane>().release(), "first", nullptr, 0x07);
    oWindow* second = oPane::newWindow(oMake<oPane>().release(), "second", nullptr, 0x07);
    ASSERT_NE(first->menuBar, nullptr);
    ASSERT_NE(second->menuBar, nullptr);
    EXPECT_NE(first->menuBar, second->menuBar);
    first->activate();
    EXPECT_EQ(xFrontWindowMenus(), first->menuBar);
    second->activate();
    EXPECT_EQ(xFrontWindowMenus(), second->menuBar);
    oDestroy(second);
    EXPECT_EQ(xFrontWindowMenus(), nullptr);
    oDestroy(first);
}

TEST(Windows, FrontWindowMakesRoomForThePaletteAndTakesItBack) {
    ASSERT_TRUE(test::openAppDisplay());
    struct Case {
        const char* name = nullptr;
        oZone palette;
        // The front window's top and bottom after making room, then after taking it back.
        int32_t yieldedTop = 0;
        int32_t yieldedBottom = 0;
        int32_t reclaimedTop = 0;
        int32_t reclaimedBottom = 0;
    };
    // The window spans 100..600 across and 100..700 down; the palette keeps 32 pixels off.
    const Case cases[] = {
        {"palette above: the top moves down", {150, 20, 350, 80, 0, 0}, 112, 700, 20, 700},
        {"palette below: the bottom moves up", {150, 650, 350, 750, 0, 0}, 100, 618, 100, 750},
        {"palette beside: nothing moves", {620, 20, 800, 80, 0, 0}, 100, 700, 100, 700},
        {"no room either way: nothing moves", {150, 200, 350, 600, 0, 0}, 100, 700, 100, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const oZone where{100, 100, 600, 700, 0, 0};
        oWindow* made = oPane::newWindow(oMake<oPane>().release(), c.name, &where, 0);
        made->activate();
        test::pumpEvents(50);
        oZone bounds;
        made->getBounds(&bounds);
        ASSERT_EQ(bounds, where);

        xFrontWindowYield(c.palette);
        XSync(xgGraph.xoDisplay, False);
        made->getBounds(&bounds);
        EXPECT_EQ(bounds, (oZone{100, c.yieldedTop, 600, c.yieldedBottom, 0, 0}));

        xFrontWindowReclaim(c.palette);
        XSync(xgGraph.xoDisplay, False);
        made->getBounds(&bounds);
        EXPECT_EQ(bounds, (oZone{100, c.reclaimedTop, 600, c.reclaimedBottom, 0, 0}));
        oDestroy(made);
        test::pumpEvents(20);
    }
}

// A content that refuses to close.
class StubbornPane : public oPane {
public:
    bool closeQuery() override { return false; }
};

TEST(Windows, RefusedCloseKeepsTheWindowFront) {
    ASSERT_TRUE(test::openAppDisplay());
    oWindow* made = oPane::newWindow(oMake<StubbornPane>().release(), "stubborn", nullptr, 0);
    made->activate();
    EXPECT_EQ(made->close(), 0);
    EXPECT_EQ(_frontWindow, made);
    made->deactivate();
    EXPECT_EQ(_frontWindow, nullptr);
    oDestroy(made);
}

// The canvas takes the colours the toolkit would give its white background, worked out without
// asking the server: the same pixels XmGetColors allocates for white.
TEST(Canvas, TakesTheToolkitsColoursOfWhite) {
    ASSERT_TRUE(test::openAppDisplay()) << "no X display";
    ASSERT_EQ(xColourMode(), ColourMode::DIRECT) << "the test display is direct colour";
    Display* display = xgGraph.xoDisplay;
    Screen* screen = DefaultScreenOfDisplay(display);
    Pixel foreground = 0;
    Pixel top = 0;
    Pixel bottom = 0;
    Pixel select = 0;
    XmGetColors(screen, DefaultColormapOfScreen(screen), xWhitePixel(), &foreground, &top, &bottom,
                &select);
    unsigned long ours[3] = {};
    ASSERT_TRUE(xWhiteCanvasColours(ours[0], ours[1], ours[2]));
    EXPECT_EQ(ours[0], foreground);
    EXPECT_EQ(ours[1], top);
    EXPECT_EQ(ours[2], bottom);

    Widget canvas = xCreateCanvas(xTopShell);
    ASSERT_NE(canvas, nullptr);
    Pixel background = 0;
    Pixel shown[4] = {};
    XtVaGetValues(canvas, XmNbackground, &background, XmNforeground, &shown[0], XmNhighlightColor,
                  &shown[1], XmNtopShadowColor, &shown[2], XmNbottomShadowColor, &shown[3],
                  nullptr);
    EXPECT_EQ(background, xWhitePixel());
    EXPECT_EQ(shown[0], foreground);
    EXPECT_EQ(shown[1], foreground);
    EXPECT_EQ(shown[2], top);
    EXPECT_EQ(shown[3], bottom);
    XtDestroyWidget(canvas);
}

// What was drawn through a pixmap the server refused never reached the screen: once the
// refusal is read, the windows are exposed and draw their content again.
TEST_F(TestWindow, ARefusedPixmapHasTheWindowsDrawnAgain) {
    const uint64_t refusals = xPixmapRefusals();
    std::unique_ptr<oPixMap> huge =
        xNewPixMap(oZone{0, 0, 40000, 10, 0, 0}, 16, OCC_DISPLAY | OCC_COLOR);
    huge->paintZone(oZone{0, 0, 10, 10, 0, 0}, &test::BLACK);
    content->drawn.clear();
    test::pumpEvents(150);
    EXPECT_EQ(xPixmapRefusals(), refusals + 1);
    ASSERT_FALSE(content->drawn.empty());
    oZone all = content->drawn[0];
    for (const oZone& z : content->drawn) {
        oZoneUnion(all, all, z);
    }
    EXPECT_EQ(all.height(), content->bounds.height());
    EXPECT_TRUE(huge->isPurged());
    huge.reset();
    xSetPixmapsScarce(false);
}

} // namespace
} // namespace qv

// Escape stops a long paste wherever it waits in the display's queue: behind a letter, Shift
// or a repeating key typed before it, and when it reaches the connection only while the
// paste runs, behind thousands of other events. Polls are counted, never time.

#include <cstdint>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// After the test framework: Xlib defines macros (Bool, Status) the framework's names must not
// meet.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "base/abort_poll.h"
#include "base/command_codes.h"
#include "dispatch/dispatch.h"
#include "display/file_view.h"
#include "math/store.h"
#include "notebook/notebook.h"
#include "notebook/open_notebook.h"
#include "notebook/selection.h"
#include "support/alert_log.h"
#include "support/stub_clipboard.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"
#include "x11/graphics.h"
#include "x11/press_watch.h"

namespace qv {
namespace {

constexpr const char* NOTEBOOK = "~v356 200\n~w40 40 400 300 0 0 0 0 ~A(x=2)~p0\n0 ~e\n";

// The real key source, with each of its polls counted and a test's step run before it looks.
class CountedKeys final : public KeyEventSource {
public:
    std::optional<bool> takeEscape() override {
        ++polls;
        if (beforePoll) {
            beforePoll(polls);
        }
        const std::optional<bool> escape = real.takeEscape();
        if (escape.value_or(false) && escapeAt == 0) {
            escapeAt = polls;
        }
        return escape;
    }
    bool pressPending() override { return real.pressPending(); }

    std::function<void(int32_t)> beforePoll;
    int32_t polls = 0;
    // The poll that took Escape; 0 while none has.
    int32_t escapeAt = 0;

private:
    KeyEventSource& real = SeamDefault<KeyEventSource>::instance();
    ScopedSeam<KeyEventSource> installed{*this};
};

class PasteEscape : public test::WindowFixture {
protected:
    void SetUp() override {
        test::WindowFixture::SetUp();
        display = xgGraph.xoDisplay;
        ASSERT_NE(display, nullptr);
        folder.writeFile("n.pld", NOTEBOOK);
        view = FileViewOf(OpenNotebookFile(folder.path() + "/n.pld", false));
        ASSERT_NE(view, nullptr);
        test::pumpEvents(100);
        // A window of the test's own takes the keys, so that nothing of the program handles
        // them before the poll does.
        target = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XSelectInput(display, target, KeyPressMask);
        XSync(display, False);
        while (prose.size() < PROSE_SIZE) {
            prose += "the quick brown fox jumps over the lazy dog ";
        }
        clipboard.text = prose;
        view->notebook->makeCurrent();
        UnselectAll();
        rowsBefore = SubObjCount(view->notebook->root);
    }
    void TearDown() override {
        (void)QueuedKeys();
        XDestroyWindow(display, target);
        XSync(display, False);
        test::WindowFixture::TearDown();
    }

    // A key press of `sym` sent to the test's window through `from`.
    void SendKey(Display* from, KeySym sym) const {
        XKeyEvent key{};
        key.type = KeyPress;
        key.display = from;
        key.window = target;
        key.root = DefaultRootWindow(from);
        key.same_screen = True;
        key.keycode = XKeysymToKeycode(from, sym);
        XEvent event{};
        event.xkey = key;
        XSendEvent(from, target, False, KeyPressMask, &event);
    }
    // An event that is not a key, as the server sends many while a window changes.
    void SendOther(Display* from) const {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = XA_STRING;
        event.xclient.format = 32;
        XSendEvent(from, target, False, NoEventMask, &event);
    }
    // Takes the key presses still queued for the test's window: their key codes in order.
    std::vector<unsigned> QueuedKeys() const {
        std::vector<unsigned> codes;
        XEvent event{};
        while (XCheckTypedWindowEvent(display, target, KeyPress, &event) != 0) {
            codes.push_back(event.xkey.keycode);
        }
        while (XCheckTypedWindowEvent(display, target, ClientMessage, &event) != 0) {
        }
        return codes;
    }
    [[nodiscard]] bool PasteStopped() const {
        return SubObjCount(view->notebook->root) == rowsBefore;
    }

    static constexpr size_t PROSE_SIZE = 200'000;
    test::TempFolder folder{"qv-paste-escape"};
    test::StubClipboard clipboard;
    test::AlertLog alerts;
    Display* display = nullptr;
    FileView* view = nullptr;
    Window target = 0;
    std::string prose;
    int32_t rowsBefore = 0;
};

// Keys typed before Escape stay queued, in their order, and do not hide it: the paste stops
// at its first look at the keys.
TEST_F(PasteEscape, KeysTypedBeforeEscapeDoNotHideIt) {
    const std::vector<std::vector<KeySym>> before = {
        {XK_a}, {XK_Shift_L}, {XK_a, XK_Shift_L}, {XK_v, XK_v, XK_v, XK_v}};
    for (const std::vector<KeySym>& keys : before) {
        SCOPED_TRACE(keys.size());
        std::vector<unsigned> sent;
        for (const KeySym sym : keys) {
            SendKey(display, sym);
            sent.push_back(XKeysymToKeycode(display, sym));
        }
        SendKey(display, XK_Escape);
        XSync(display, False);
        CountedKeys counted;
        DoCommand(CMD_PASTE);
        EXPECT_EQ(counted.escapeAt, 1);
        EXPECT_TRUE(PasteStopped());
        EXPECT_EQ(QueuedKeys(), sent);
        if (!PasteStopped()) {
            return;
        }
    }
}

// Escape pressed while the paste runs, once, behind two thousand queued events and a key
// repeating before it: the poll reads it off the connection at its next look, and walks the
// queue only when a key came.
TEST_F(PasteEscape, ASingleEscapeDuringThePasteStopsItAtTheNextPoll) {
    Display* other = XOpenDisplay(DisplayString(display));
    ASSERT_NE(other, nullptr);
    constexpr int32_t LOAD = 2'000;
    for (const int32_t at : {1, 4, 12}) {
        SCOPED_TRACE(at);
        for (int32_t i = 0; i < LOAD; ++i) {
            SendOther(display);
            if (i % 500 == 0) {
                SendKey(display, XK_v);
            }
        }
        XSync(display, False);
        CountedKeys counted;
        uint64_t walks = 0;
        counted.beforePoll = [&](int32_t poll) {
            if (poll == 1) {
                walks = PressQueueWalks();
            }
            if (poll != at) {
                return;
            }
            // Sent by another client, and on the program's connection before this poll
            // looks; not yet read into its queue.
            SendKey(other, XK_Escape);
            XSync(other, False);
            pollfd ready{ConnectionNumber(display), POLLIN, 0};
            constexpr int GENEROUS_MS = 10'000;
            ASSERT_EQ(::poll(&ready, 1, GENEROUS_MS), 1);
        };
        DoCommand(CMD_PASTE);
        EXPECT_EQ(counted.escapeAt, at);
        EXPECT_TRUE(PasteStopped());
        // The first look walks the queue for the keys already there, the look that finds
        // Escape walks it again; none in between.
        EXPECT_LE(PressQueueWalks() - walks, 2U);
        const unsigned v = XKeysymToKeycode(display, XK_v);
        EXPECT_EQ(QueuedKeys(), std::vector<unsigned>(LOAD / 500, v));
        if (!PasteStopped()) {
            break;
        }
    }
    XCloseDisplay(other);
}

} // namespace
} // namespace qv

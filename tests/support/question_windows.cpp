/*
 * Finds a question's window with xdotool, answers it with keys and follows it over a separate X
 * connection until it is unmapped or destroyed. Before typing, the wait lasts until the question's
 * seen mark is old enough by the server's clock. The caller's `meanwhile` runs between checks and
 * sets the pace of the loops, so a test can let its own program work there. Each loop ends at
 * WAIT_BOUND.
 */
#include "support/question_windows.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/command_output.h"
#include "support/running_program.h"
#include "support/wait_bound.h"
#include "x11/question_hold.h"

// Last: Xlib defines None and Bool.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qv::test {
namespace {

// The window may go before it is followed (its program answered or ended): that is no fault
// to end the test for.
int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) noexcept {
    return 0;
}

} // namespace

void Nap() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// When no window shows in time the object is still made, with an empty id that the caller has to
// check.
QuestionWindow::QuestionWindow(const std::string& how, const std::string& pattern,
                               const std::function<void()>& meanwhile) {
    const auto until = std::chrono::steady_clock::now() + WAIT_BOUND;
    for (;;) {
        found = CommandFirstLine("xdotool search --onlyvisible " + how + " '" + pattern +
                                 "' 2>/dev/null");
        if (!found.empty()) {
            break;
        }
        if (std::chrono::steady_clock::now() >= until) {
            ADD_FAILURE() << "no window " << how << " " << pattern << " showed";
            return;
        }
        meanwhile();
    }
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        ADD_FAILURE() << "no connection to follow the question's window";
        return;
    }
    window = std::strtoul(found.c_str(), nullptr, 10);
    // The handler is process-wide and errors arrive late, so the sync below brings them in while
    // IgnoreError still stands, and the old handler returns right after.
    const XErrorHandler previous = XSetErrorHandler(&IgnoreError);
    XSelectInput(display, window, StructureNotifyMask);
    XSync(display, False);
    (void)XSetErrorHandler(previous);
}

QuestionWindow::~QuestionWindow() {
    if (display != nullptr) {
        XCloseDisplay(display);
    }
}

bool QuestionWindow::waitGone(const std::function<void()>& meanwhile) {
    if (display == nullptr) {
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + WAIT_BOUND;
    for (;;) {
        // The round trip reads whatever the server has sent.
        XSync(display, False);
        XEvent event{};
        while (XCheckWindowEvent(display, window, StructureNotifyMask, &event) != 0) {
            // An unmapped window counts as gone too, since a dialog can be hidden without being
            // destroyed.
            if (event.type == UnmapNotify || event.type == DestroyNotify) {
                return true;
            }
        }
        // Checked after the events, so a notice that came in during the last `meanwhile` still
        // counts.
        if (std::chrono::steady_clock::now() >= until) {
            ADD_FAILURE() << "the window " << found << " stayed on the screen";
            return false;
        }
        meanwhile();
    }
}

bool WaitUntilSeenLongEnough(const std::string& id, const std::function<void()>& meanwhile) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    const ::Window window = std::strtoul(id.c_str(), nullptr, 10);
    const Atom seen = XInternAtom(display, "_QV_QUESTION_SEEN", False);
    const ::Window clock =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, clock, PropertyChangeMask);
    const Atom tick = XInternAtom(display, "_QV_TEST_CLOCK", False);
    // An append of nothing changes no data but makes the server send a notice with its time. Each
    // call takes the notice it caused, so none is left to give a stale time later.
    const auto serverNow = [&] {
        unsigned char none = 0;
        XChangeProperty(display, clock, tick, XA_INTEGER, 8, PropModeAppend, &none, 0);
        XEvent event{};
        XWindowEvent(display, clock, PropertyChangeMask, &event);
        return event.xproperty.time;
    };
    const auto marked = [&] {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const XErrorHandler previous = XSetErrorHandler(&IgnoreError);
        // Asks for no bytes of the value: the type alone tells, being None when the property is
        // missing. A window already gone makes the call fail, which counts as unmarked.
        const int status = XGetWindowProperty(display, window, seen, 0, 0, False, AnyPropertyType,
                                              &type, &format, &count, &after, &data);
        XSync(display, False);
        (void)XSetErrorHandler(previous);
        if (data != nullptr) {
            XFree(data);
        }
        return status == Success && type != 0;
    };
    const auto until = std::chrono::steady_clock::now() + WAIT_BOUND;
    // Once marked, the server's time is no earlier than the program's mark.
    Time from = 0;
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < until) {
        if (from == 0 && marked()) {
            from = serverNow();
        }
        ready = from != 0 && !xTypedBeforeSeen(serverNow(), from);
        if (!ready) {
            meanwhile();
        }
    }
    // This also destroys the clock window, which belongs to the connection.
    XCloseDisplay(display);
    return ready;
}

bool WaitUntilReadable(const std::string& id) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XClassHint hint{};
    const XErrorHandler previous = XSetErrorHandler(&IgnoreError);
    const Status named = XGetClassHint(display, std::strtoul(id.c_str(), nullptr, 10), &hint);
    XSync(display, False);
    (void)XSetErrorHandler(previous);
    // Copied before the name is freed below; a window without a class hint gives an empty name and
    // so needs no wait.
    const std::string name = named != 0 && hint.res_name != nullptr ? hint.res_name : "";
    if (hint.res_name != nullptr) {
        XFree(hint.res_name);
    }
    if (hint.res_class != nullptr) {
        XFree(hint.res_class);
    }
    XCloseDisplay(display);
    // Only a name ending in _popup has to wait for the seen mark; other windows are readable at
    // once.
    return !name.ends_with("_popup") || WaitUntilSeenLongEnough(id);
}

bool AnswerQuestion(const std::string& pattern, const std::string& keys,
                    const std::function<void()>& meanwhile) {
    // Watching starts here, before any key goes out, so the window's going is not missed when the
    // answer closes it quickly.
    QuestionWindow question("--classname", pattern, meanwhile);
    if (question.id().empty()) {
        return false;
    }
    if (!WaitUntilSeenLongEnough(question.id(), meanwhile)) {
        ADD_FAILURE() << "the question " << pattern << " was never seen long enough";
        return false;
    }
    TypeInto(question.id(), keys);
    return question.waitGone(meanwhile);
}

} // namespace qv::test

#include "support/question_windows.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "support/command_output.h"
#include "support/running_program.h"
#include "support/wait_bound.h"

// Last: Xlib defines None and Bool.
#include <X11/Xlib.h>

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
            if (event.type == UnmapNotify || event.type == DestroyNotify) {
                return true;
            }
        }
        if (std::chrono::steady_clock::now() >= until) {
            ADD_FAILURE() << "the window " << found << " stayed on the screen";
            return false;
        }
        meanwhile();
    }
}

bool AnswerQuestion(const std::string& pattern, const std::string& keys,
                    const std::function<void()>& meanwhile) {
    QuestionWindow question("--classname", pattern, meanwhile);
    if (question.id().empty()) {
        return false;
    }
    TypeInto(question.id(), keys);
    return question.waitGone(meanwhile);
}

} // namespace qv::test

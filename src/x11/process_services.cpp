#include "x11/process_services.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <optional>
#include <strings.h>
#include <time.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "x11/graphics.h"
#include "x11/press_watch.h"
#include "x11/question_hold.h"

namespace qv {
namespace {

// Key codes run from 8 to 255.
constexpr int KEY_CODE_LIMIT = 256;

// Without a display there is nothing to ring.
class DisplayBell final : public Bell {
public:
    void ring() override {
        if (xgGraph.xoDisplay != nullptr) {
            XBell(xgGraph.xoDisplay, BELL_VOLUME);
        }
    }
};

// Which key codes give Escape, unshifted and shifted, as the keyboard is mapped now; read
// before the queue is searched, as the search's predicate may call nothing of Xlib.
struct EscapeKeys {
    std::bitset<KEY_CODE_LIMIT> plain;
    std::bitset<KEY_CODE_LIMIT> shifted;
};

EscapeKeys ReadEscapeKeys(Display* display) {
    EscapeKeys keys;
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    for (int code = std::max(first, 0); code <= last && code < KEY_CODE_LIMIT; ++code) {
        const auto keyCode = static_cast<KeyCode>(code);
        const auto index = static_cast<size_t>(code);
        keys.plain[index] = XkbKeycodeToKeysym(display, keyCode, 0, 0) == XK_Escape;
        const KeySym upper = XkbKeycodeToKeysym(display, keyCode, 0, 1);
        keys.shifted[index] = upper == NoSymbol ? keys.plain[index] : upper == XK_Escape;
    }
    return keys;
}

// What the queue is searched for: an Escape press, and while a question runs only one aimed
// outside it (one aimed at the question is the question's own key).
struct EscapeSearch {
    EscapeKeys keys;
    bool questionHolds = false;
};

Bool IsEscapePress(Display* /*display*/, XEvent* event, XPointer search) noexcept {
    if (event->type != KeyPress) {
        return False;
    }
    const auto& wanted = *reinterpret_cast<const EscapeSearch*>(search);
    const size_t code = event->xkey.keycode;
    if (code >= static_cast<size_t>(KEY_CODE_LIMIT)) {
        return False;
    }
    const bool shift = (event->xkey.state & (ShiftMask | LockMask)) != 0;
    if (!(shift ? wanted.keys.shifted[code] : wanted.keys.plain[code])) {
        return False;
    }
    // Finding the window's widget asks the server nothing.
    return wanted.questionHolds && xAimedAtQuestion(*event) ? False : True;
}

// Key presses come from the display's queue; without a display there are none. The queue is
// walked only when a press may be in it, so a poll costs the same however many other events
// wait.
class DisplayKeySource final : public KeyEventSource {
public:
    std::optional<bool> takeEscape() override {
        Display* display = xgGraph.xoDisplay;
        if (display == nullptr || !PressMayBeQueued(display, PressKind::ESCAPE)) {
            return std::nullopt;
        }
        CountPressQueueWalk();
        // Every queued press is looked at, not only the first: a key typed before Escape (a
        // letter, Shift, a key repeating) must not hide it. Only the Escape leaves the queue;
        // the other events keep their order.
        EscapeSearch search{ReadEscapeKeys(display), xQuestionHolds()};
        XEvent event{};
        while (XCheckIfEvent(display, &event, IsEscapePress, reinterpret_cast<XPointer>(&search)) !=
               0) {
            // While a question runs an Escape aimed elsewhere is refused, as every key is
            // then: it stops nothing, now or once the question is answered.
            if (!search.questionHolds) {
                return true;
            }
            (void)xRefuseDuringQuestion();
        }
        NotePressQueued(PressKind::ESCAPE, false);
        XFlush(display);
        return std::nullopt;
    }

    bool pressPending() override {
        Display* display = xgGraph.xoDisplay;
        if (display == nullptr) {
            return false;
        }
        const bool key = PressMayBeQueued(display, PressKind::KEY);
        if (!PressMayBeQueued(display, PressKind::BUTTON) && !key) {
            return false;
        }
        CountPressQueueWalk();
        XEvent event{};
        while (XCheckMaskEvent(display, KeyPressMask | ButtonPressMask, &event) != 0) {
            // While a question runs, a press aimed elsewhere is held or refused here as the
            // dispatcher would: it is no reason to stop.
            if (!xQuestionTakes(event)) {
                XPutBackEvent(display, &event);
                return true;
            }
        }
        NotePressQueued(PressKind::KEY, false);
        NotePressQueued(PressKind::BUTTON, false);
        NotePressQueued(PressKind::ESCAPE, false);
        return false;
    }
};

} // namespace

KeyEventSource& SeamDefault<KeyEventSource>::instance() {
    static DisplayKeySource source;
    return source;
}

void xSleepMs(int32_t milliseconds) {
    if (xgGraph.xoDisplay != nullptr) {
        XFlush(xgGraph.xoDisplay);
    }
    if (milliseconds <= 0) {
        return;
    }
    constexpr long MS_PER_SECOND = 1000;
    constexpr long NS_PER_MS = 1'000'000;
    timespec span{milliseconds / MS_PER_SECOND, (milliseconds % MS_PER_SECOND) * NS_PER_MS};
    while (nanosleep(&span, &span) != 0 && errno == EINTR) {
    }
}

Bell& SeamDefault<Bell>::instance() {
    static DisplayBell bell;
    return bell;
}

char* xTakeArgOption(int& argc, char** argv, const char* option, int count) {
    for (int i = 0; i < argc; ++i) {
        if (strcasecmp(argv[i], option) != 0) {
            continue;
        }
        const bool last = i == argc - 1;
        char* result = last ? argv[i] : argv[i + 1];
        const int removed = last ? 1 : count;
        for (int j = i; j + removed <= argc; ++j) {
            argv[j] = argv[j + removed];
        }
        argc -= removed;
        return result;
    }
    return nullptr;
}

} // namespace qv

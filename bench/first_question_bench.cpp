// The time from a menu choice to its command's first question on the screen, in a new
// notebook window each round (the first question there, whose dialog is made under that
// window), through the real menus: the items are clicked through the server and the
// program's own loops handle the events. Two commands: Generate Table on f(x)=x^2+1, whose
// first question declares f, and Insert > Integral > Indefinite, which asks to name the
// differential. Each is measured plain and with keys typed ahead: a few characters typed at
// the notebook right after the menu choice, before the question is shown, as a quick user
// types on; they wait in the queue ahead of the question's own events.
//
// Prints the medians over the rounds, in ms from the click on the menu item: to the question's
// map (its MapNotify handled) and to its first expose handled (drawn), the X requests sent in
// between, the round trips to the server until it was drawn (requests that waited for their
// reply), the modal turns before the question was drawn, and the key presses the notebook
// window behind the question took while it ran (typed-ahead keys that reached it). Needs an X
// display (run it under xvfb-run) and the XTEST extension.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <dlfcn.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
// X comes after the benchmark framework, as in the tests; its macros would rename names below.
#include <X11/Intrinsic.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/Xm.h>

#include "app/run_loop.h"
#include "base/command_codes.h"
#include "base/seam.h"
#include "bench_display.h"
#include "dispatch/dispatch.h"
#include "dispatch/file_commands.h"
#include "display/file_view.h"
#include "math/questions.h"
#include "math/store.h"
#include "math/view_services.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "x11/app_context.h"
#include "x11/dialog.h"
#include "x11/graphics.h"
#include "x11/menus.h"
#include "x11/runner_seam.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

constexpr int32_t ROUNDS = 5;
constexpr int32_t SETTLE_MS = 300;
// A question not shown by then counts as lost.
constexpr auto QUESTION_LIMIT = std::chrono::seconds(10);

using Clock = std::chrono::steady_clock;

void Pump(int32_t ms) {
    XtAppContext app = xAppContext();
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        XSync(xgGraph.xoDisplay, False);
        while (XtAppPending(app) != 0) {
            XtAppProcessEvent(app, XtIMAll);
        }
        xIdleUpdate(true);
    }
}

Display* TheDisplay() {
    return xgGraph.xoDisplay;
}

// A click of the first button at the centre of a widget, sent to the server.
void SendClick(Widget widget) {
    if (widget == nullptr) {
        return;
    }
    Dimension width = 0;
    Dimension height = 0;
    XtVaGetValues(widget, XmNwidth, &width, XmNheight, &height, nullptr);
    Position x = 0;
    Position y = 0;
    XtTranslateCoords(widget, static_cast<Position>(width / 2), static_cast<Position>(height / 2),
                      &x, &y);
    Display* d = TheDisplay();
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
}

// Keys typed through the server at the window that has the focus; the server has taken them
// when this returns, and the program reads them when it next looks at its queue.
void SendKeys(std::initializer_list<KeySym> keys) {
    Display* d = TheDisplay();
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    for (const KeySym sym : keys) {
        const KeyCode code = XKeysymToKeycode(d, sym);
        const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
        if (shifted) {
            XTestFakeKeyEvent(d, shift, True, CurrentTime);
        }
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        if (shifted) {
            XTestFakeKeyEvent(d, shift, False, CurrentTime);
        }
    }
    XSync(d, False);
}

Widget MenuItem(FileView* view, const char* name) {
    auto* window = dynamic_cast<oWindow*>(view->parent);
    auto* menus = window != nullptr ? static_cast<WindowMenus*>(window->menuBar) : nullptr;
    Widget bar = menus != nullptr ? static_cast<Widget>(menus->menuBar) : nullptr;
    return bar != nullptr ? XtNameToWidget(bar, (std::string("*") + name).c_str()) : nullptr;
}

// Every request that waits for its reply goes through Xlib's _XReply: the benchmark's own
// definition counts them and hands each on to Xlib's.
long _roundTrips = 0;

} // namespace
} // namespace qv

extern "C" Status _XReply(Display* display, xReply* reply, int extra, Bool discard) {
    using Real = Status (*)(Display*, xReply*, int, Bool);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "_XReply"));
    ++qv::_roundTrips;
    return real(display, reply, extra, discard);
}

namespace qv {
namespace {

// What one round saw of the first question.
struct Sighting {
    Clock::time_point clicked;
    Clock::time_point mapped;
    Clock::time_point drawn;
    unsigned long requestsAtClick = 0;
    unsigned long requestsAtMap = 0;
    long roundTripsAtClick = 0;
    long roundTripsAtDrawn = 0;
    int32_t turnsBeforeDrawn = 0;
    // Keys the notebook window behind the question took while the question ran.
    int32_t keysBehind = 0;
    bool shown = false;
};

Sighting* _sighting = nullptr;
int32_t _turns = 0;
// Set while the watched question runs.
Sighting* _running = nullptr;

void NotebookKeyEH(Widget /*w*/, XtPointer /*client*/, XEvent* event, Boolean* /*go_on*/) {
    if (event->type == KeyPress && _running != nullptr) {
        ++_running->keysBehind;
    }
}

void MappedEH(Widget /*w*/, XtPointer /*client*/, XEvent* event, Boolean* /*go_on*/) {
    if (event->type == MapNotify && _sighting != nullptr &&
        _sighting->mapped == Clock::time_point{}) {
        _sighting->mapped = Clock::now();
        _sighting->requestsAtMap = XNextRequest(TheDisplay());
    }
}

void ExposedEH(Widget /*w*/, XtPointer /*client*/, XEvent* event, Boolean* /*go_on*/) {
    if (event->type == Expose && _sighting != nullptr && _sighting->drawn == Clock::time_point{}) {
        _sighting->drawn = Clock::now();
        _sighting->roundTripsAtDrawn = _roundTrips;
        _sighting->turnsBeforeDrawn = _turns;
    }
}

// On the question's first turn its widgets are made: watch its map and its first expose. Once
// it was drawn, it is closed as by the window manager (the run answers 0).
void WatchTurn() {
    Widget dialog = xoCurrentDialog;
    if (_sighting == nullptr || dialog == nullptr) {
        return;
    }
    if (_turns++ == 0) {
        XtAddEventHandler(XtParent(dialog), StructureNotifyMask, False, &MappedEH, nullptr);
        XtAddEventHandler(dialog, ExposureMask, False, &ExposedEH, nullptr);
        return;
    }
    if (_sighting->drawn != Clock::time_point{} ||
        Clock::now() - _sighting->clicked > QUESTION_LIMIT) {
        XtRemoveEventHandler(XtParent(dialog), StructureNotifyMask, False, &MappedEH, nullptr);
        XtRemoveEventHandler(dialog, ExposureMask, False, &ExposedEH, nullptr);
        _sighting->shown = _sighting->drawn != Clock::time_point{};
        _sighting = nullptr;
        XtUnmanageChild(dialog);
    }
}

// The first question of a round runs for real and is watched; keys may be typed ahead at its
// start. Every later question is answered at once: stop asking, or cancel.
class WatchedQuestions final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* record, RealRunner real) override {
        if (watching == nullptr) {
            return runner.find("Declare") != std::string_view::npos ? DECLARE_STOP : 0;
        }
        _sighting = watching;
        _running = watching;
        watching = nullptr;
        _turns = 0;
        if (typeAhead) {
            SendKeys({XK_x, XK_asterisk, XK_e, XK_asciicircum, XK_2});
        }
        xSetModalTurnHook(&WatchTurn);
        const int32_t result = real(record);
        xSetModalTurnHook(nullptr);
        _sighting = nullptr;
        _running = nullptr;
        return result;
    }

    Sighting* watching = nullptr;
    bool typeAhead = false;

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

enum class Path { TABLE, INTEGRAL };

// One round: a new notebook window, made ready for the command, then the menu choice.
Sighting Round(Path path, bool typeAhead) {
    WatchedQuestions questions;
    DoCommand(CMD_FILE_NEW);
    Pump(SETTLE_MS);
    FileView* view = _frontFileView;
    Sighting seen;
    if (view == nullptr) {
        return seen;
    }
    auto* window = dynamic_cast<oWindow*>(view->parent);
    Widget drawArea = window->port()->drawArea();
    XSetInputFocus(TheDisplay(), XtWindow(drawArea), RevertToParent, CurrentTime);
    XtAddEventHandler(drawArea, KeyPressMask, False, &NotebookKeyEH, nullptr);
    std::vector<const char*> menu{"InsertMenu", "IIntegMenu", "IInteg__i1"};
    if (path == Path::TABLE) {
        SendKeys({XK_f, XK_parenleft, XK_x, XK_parenright, XK_equal, XK_x, XK_asciicircum, XK_2,
                  XK_plus, XK_1, XK_Return});
        Pump(SETTLE_MS);
        // The row selected whole, as a click on its marker selects it.
        const MathObj row = GetSubObj(view->notebook->root, FirstSubObjIndex(view->notebook->root));
        ShowSelection(false);
        UnselectAll();
        SelectObj(row, SEL_WHOLE);
        ShowSelection(true);
        menu = {"ManipulateMenu", "TabularFuncMenu", "TabularFuncGenTable"};
    }
    Pump(SETTLE_MS);
    for (size_t i = 0; i + 1 < menu.size(); ++i) {
        SendClick(MenuItem(view, menu[i]));
        Pump(SETTLE_MS);
    }
    questions.watching = &seen;
    questions.typeAhead = typeAhead;
    seen.requestsAtClick = XNextRequest(TheDisplay());
    seen.roundTripsAtClick = _roundTrips;
    seen.clicked = Clock::now();
    SendClick(MenuItem(view, menu.back()));
    Pump(SETTLE_MS);
    for (FileView* v = _fileViewList; v != nullptr; v = v->nextFileView) {
        v->notebook->changed = false;
    }
    (void)CloseAllWindows();
    Pump(SETTLE_MS);
    return seen;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void Measure(benchmark::State& state, Path path, bool typeAhead) {
    if (!bench::AppDisplayOpened(state)) {
        return;
    }
    int major = 0;
    int minor = 0;
    int event = 0;
    int error = 0;
    if (XTestQueryExtension(TheDisplay(), &event, &error, &major, &minor) == 0) {
        state.SkipWithError("the display has no XTEST extension");
        return;
    }
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        std::vector<double> toMap;
        std::vector<double> toDrawn;
        std::vector<double> requests;
        std::vector<double> roundTrips;
        std::vector<double> turns;
        std::vector<double> keys;
        int32_t lost = 0;
        for (int32_t r = 0; r < ROUNDS; ++r) {
            const Sighting seen = Round(path, typeAhead);
            if (!seen.shown) {
                ++lost;
                continue;
            }
            toMap.push_back(Ms(seen.mapped - seen.clicked));
            toDrawn.push_back(Ms(seen.drawn - seen.clicked));
            requests.push_back(static_cast<double>(seen.requestsAtMap - seen.requestsAtClick));
            roundTrips.push_back(
                static_cast<double>(seen.roundTripsAtDrawn - seen.roundTripsAtClick));
            turns.push_back(seen.turnsBeforeDrawn);
            keys.push_back(seen.keysBehind);
        }
        state.counters["ms_to_map"] = Median(toMap);
        state.counters["ms_to_drawn"] = Median(toDrawn);
        state.counters["requests_to_map"] = Median(requests);
        state.counters["round_trips_to_drawn"] = Median(roundTrips);
        state.counters["turns_to_drawn"] = Median(turns);
        state.counters["keys_to_notebook"] = Median(keys);
        state.counters["not_shown"] = lost;
    }
}

void BM_FirstQuestionGenerateTable(benchmark::State& state) {
    Measure(state, Path::TABLE, false);
}
void BM_FirstQuestionGenerateTableTypedAhead(benchmark::State& state) {
    Measure(state, Path::TABLE, true);
}
void BM_FirstQuestionIndefiniteIntegral(benchmark::State& state) {
    Measure(state, Path::INTEGRAL, false);
}
void BM_FirstQuestionIndefiniteIntegralTypedAhead(benchmark::State& state) {
    Measure(state, Path::INTEGRAL, true);
}
BENCHMARK(BM_FirstQuestionGenerateTable)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstQuestionGenerateTableTypedAhead)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstQuestionIndefiniteIntegral)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstQuestionIndefiniteIntegralTypedAhead)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv

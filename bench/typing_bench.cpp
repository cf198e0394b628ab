// 1,000 keys typed through DoKeyCommand, as the file reader types them, at the last row of a
// notebook of 20,000 typical rows, each key followed by the layout a window makes after it (on the
// measuring port), against the same at 2,000 rows: a key must cost what its row costs, not what the
// notebook does. Prints both times and their ratio, with the limit of 2.
//
// Then the same 1,000 keys at the last row of the 2,000-row notebook in its own window, against
// its peer: a scrolled Motif text in its own shell on the same display holding the same rows as
// lines, the insertion point at the end of the last line. Both take each key as a press and a
// release dispatched by the toolkit to their window, then bring the window up to date (the
// notebook through the idle update that sends its redraw), with a round trip to the server that
// hands back what the key asked for (the notebook's expose) before the next key. The sides
// take turns over the rounds; prints the medians, their ratio and the goal of 1.2. Needs an X
// display (run it under xvfb-run).

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
// X comes after the benchmark framework, as in the tests; its macros would rename names below.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "app/run_loop.h"
#include "base/command_codes.h"
#include "base/seam.h"
#include "bench_display.h"
#include "bench_metrics.h"
#include "bench_notebook.h"
#include "dialogs/name_dialogs.h"
#include "dispatch/dispatch.h"
#include "display/file_view.h"
#include "display/highlight.h"
#include "display/layout_notebook.h"
#include "display/notebook_fonts.h"
#include "display/theory_layout.h"
#include "framework/font_metrics.h"
#include "framework/measure_port.h"
#include "framework/scoped_value.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "x11/app_context.h"
#include "x11/graphics.h"
#include "x11/input.h"
#include "x11/runner_seam.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {
namespace {

constexpr int32_t SMALL_ROWS = 2'000;
constexpr int32_t LARGE_ROWS = 20'000;
constexpr int32_t KEYS = 1'000;
constexpr int32_t REPETITIONS = 5;
constexpr double LIMIT = 2.0;
using bench::BenchMetrics;
using bench::RESOLUTION;

// Names typed are left undeclared: no question is asked.
class NoQuestions final : public DialogRunnerProvider {
public:
    NoQuestions()
        : installed(*this) {}
    int32_t run(std::string_view runner, void* /*record*/, RealRunner /*real*/) override {
        return runner.find("Declare") != std::string_view::npos ? DECLARE_STOP : 0;
    }

private:
    ScopedSeam<DialogRunnerProvider> installed;
};

class TypingBench {
public:
    explicit TypingBench(int32_t rows) {
        notebook->settings.mainSize = BUILT_IN_LEVEL_SIZES[0];
        notebook->settings.smallSize = BUILT_IN_LEVEL_SIZES[1];
        notebook->settings.tinySize = BUILT_IN_LEVEL_SIZES[2];
        notebook->settings.digitsDescend = 1;
        notebook->makeCurrent();
        for (int32_t i = 0; i < rows; ++i) {
            AppendRow(NewStatementObj(bench::TypicalExpression(i)), notebook->root);
        }
        LayoutNotebook(*port, *notebook);
        UndoReset();
        UnselectAll();
        MathObj last = GetSubObj(notebook->root, SubObjCount(notebook->root) - 1);
        SelectObj(GetSubObj(last, 0), SEL_WHOLE);
        key('+');
    }
    // A letter typed and taken back again, KEYS keys in all.
    void typeKeys() {
        for (int32_t k = 0; k < KEYS / 2; ++k) {
            key('a');
            key(CMD_DELETE_BACKWARD);
        }
    }

private:
    void key(CommandCode code) {
        DoKeyCommand(code);
        LayoutNotebook(*port, *notebook);
    }

    std::unique_ptr<Notebook> notebook = std::make_unique<Notebook>();
    std::unique_ptr<oMeasurePort> port = oNewMeasurePort(RESOLUTION, false);
    // A key as the user types it, one at a time: not the quiet batch of the file reader.
    ScopedValue<bool> loud{_quietEdit, false};
    ScopedValue<bool> eachStep{_undoEachStep, true};
    ScopedValue<bool> oneEntry{_multiSelection, false};
};

// The rows each key laid out, on average, tell that the keys did their work.
double _rowsPerKey = 0;

double SecondsTyping(int32_t rows) {
    TypingBench bench(rows);
    const uint64_t laidOut = TheoryRowsLaidOut();
    const auto start = std::chrono::steady_clock::now();
    bench.typeKeys();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    _rowsPerKey = static_cast<double>(TheoryRowsLaidOut() - laidOut) / KEYS;
    return seconds;
}

void BM_TypingAtTheLastRow(benchmark::State& state) {
    const BenchMetrics metrics;
    const NoQuestions questions;
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        std::array<double, REPETITIONS> small{};
        std::array<double, REPETITIONS> large{};
        for (size_t r = 0; r < REPETITIONS; ++r) {
            small[r] = SecondsTyping(SMALL_ROWS);
            large[r] = SecondsTyping(LARGE_ROWS);
        }
        std::sort(small.begin(), small.end());
        std::sort(large.begin(), large.end());
        const double s = small[REPETITIONS / 2];
        const double l = large[REPETITIONS / 2];
        state.counters["ms_2000_rows"] = s * 1e3;
        state.counters["ms_20000_rows"] = l * 1e3;
        state.counters["ratio"] = l / s;
        state.counters["limit"] = LIMIT;
        state.counters["rows_laid_out_per_key"] = _rowsPerKey;
    }
}
BENCHMARK(BM_TypingAtTheLastRow)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr size_t PEER_ROUNDS = 10;
constexpr int MAX_PEER_ROUNDS = 100;
constexpr double PEER_GOAL = 1.2;
// The two windows stand side by side, the same size, so that neither uncovers the other.
constexpr int32_t WINDOW_WIDTH = 620;
constexpr int32_t WINDOW_HEIGHT = 800;
constexpr int32_t WINDOW_TOP = 40;
constexpr int32_t PEER_LEFT = 640;

// Row i of the typical notebook as a line of text: what the peer holds.
std::string TypicalRowText(int32_t i) {
    const std::string n = std::to_string(i);
    switch (i % 6) {
    case 0:
        return "x^2+2*x*y+" + n;
    case 1:
        return "q=(a+b)/(c-" + n + ")";
    case 2:
        return "(x+y)^(n+1)";
    case 3:
        return "sqrt(x^2+y^2)+root(z,3)";
    case 4:
        return "M=[[" + n + "," + std::to_string(i + 1) + "],[" + std::to_string(i + 2) + "," +
               std::to_string(i + 3) + "]]";
    default:
        return "f(a*x+b)";
    }
}

// Every timer and event that is due, for about `ms` milliseconds: windows mapped and drawn.
void Pump(int32_t ms) {
    XtAppContext app = xAppContext();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        XSync(xgGraph.xoDisplay, False);
        while (XtAppPending(app) != 0) {
            XtAppProcessEvent(app, XtIMAll);
        }
        xIdleUpdate(true);
    }
}

// A round trip to the server, then every X event it handed back dispatched: what a key left
// for the server is done, and the answers (the expose the notebook sent itself) handled.
void Drain() {
    XtAppContext app = xAppContext();
    XSync(xgGraph.xoDisplay, False);
    while ((XtAppPending(app) & XtIMXEvent) != 0) {
        XtAppProcessEvent(app, XtIMXEvent);
    }
}

// Presses and releases keys on one widget's window through the toolkit's dispatch, as the
// server would deliver them.
class Keyboard {
public:
    explicit Keyboard(Widget widget)
        : widget(widget) {}

    void type(KeySym sym) {
        Display* d = XtDisplay(widget);
        const KeyCode code = XKeysymToKeycode(d, sym);
        // A symbol only on a key's shifted level ('+' on most keyboards) needs Shift.
        const unsigned int state = XkbKeycodeToKeysym(d, code, 0, 0) == sym ? 0 : ShiftMask;
        XEvent event{};
        XKeyEvent& key = event.xkey;
        key.type = KeyPress;
        key.display = d;
        key.window = XtWindow(widget);
        key.root = DefaultRootWindow(d);
        key.subwindow = None;
        key.time = ++time;
        key.x = 10;
        key.y = 10;
        key.x_root = 10;
        key.y_root = 10;
        key.state = state;
        key.keycode = code;
        key.same_screen = True;
        XtDispatchEvent(&event);
        key.type = KeyRelease;
        key.time = ++time;
        XtDispatchEvent(&event);
    }

private:
    Widget widget;
    Time time = 1;
};

// The 2,000-row notebook in its own window, '+' typed after the last row's expression: each
// key types a letter into the new operand or takes it back.
class NotebookWindowSide {
public:
    NotebookWindowSide()
        : view(open())
        , keyboard(drawArea(view)) {
        MathObj last = GetSubObj(view->notebook->root, SubObjCount(view->notebook->root) - 1);
        view->notebook->makeCurrent();
        ShowSelection(false);
        UnselectAll();
        SelectObj(GetSubObj(last, 0), SEL_WHOLE);
        ShowSelection(true);
        Pump(SETTLE_MS);
        key(XK_plus);
        Pump(SETTLE_MS);
    }
    ~NotebookWindowSide() {
        view->notebook->changed = false;
        (void)CloseAllWindows();
        Pump(SETTLE_MS);
    }
    NotebookWindowSide(const NotebookWindowSide&) = delete;
    NotebookWindowSide& operator=(const NotebookWindowSide&) = delete;
    NotebookWindowSide(NotebookWindowSide&&) = delete;
    NotebookWindowSide& operator=(NotebookWindowSide&&) = delete;

    // The key, then what the run loop's timer does next: the idle update that sends the
    // window's redraw, whose expose comes back from the server and is drawn. Not inlined, so
    // that a profile can collect a key's cost by its name (callgrind --toggle-collect).
    [[gnu::noinline]] void key(KeySym sym) {
        xCursorMayHaveChanged();
        keyboard.type(sym);
        xIdleUpdate(true);
        Drain();
    }
    // Whether the operand '+' opened is still empty: the placeholder a letter replaces.
    [[nodiscard]] bool operandEmpty() const {
        const MathObj root = view->notebook->root;
        const MathObj expr = GetSubObj(GetSubObj(root, SubObjCount(root) - 1), 0);
        const int32_t n = SubObjCount(expr);
        return n > 0 && ObjType(GetSubObj(expr, n - 1)) == OBJ_PLACEHOLDER;
    }

private:
    static constexpr int32_t SETTLE_MS = 300;

    static FileView* open() {
        const oZone bounds{0, WINDOW_TOP, WINDOW_WIDTH, WINDOW_TOP + WINDOW_HEIGHT, 0, 0};
        FileView* view = NewFileNotebook(nullptr, &bounds, true);
        Notebook& notebook = *view->notebook;
        notebook.makeCurrent();
        notebook.settings.setDefaults();
        for (int32_t i = 0; i < SMALL_ROWS; ++i) {
            AppendRow(bench::TypicalStatement(i), notebook.root);
        }
        FinishNotebookOpen(view);
        notebook.changed = false;
        Pump(SETTLE_MS);
        return view;
    }
    static Widget drawArea(FileView* view) {
        auto* window = dynamic_cast<oWindow*>(view->parent);
        return window != nullptr && window->port() != nullptr ? window->port()->drawArea()
                                                              : nullptr;
    }

    FileView* view;
    Keyboard keyboard;
};

// The peer: a scrolled text in its own shell holding the same rows as lines, the insertion
// point at the end of the last line.
class ScrolledTextSide {
public:
    ScrolledTextSide() {
        std::string lines;
        for (int32_t i = 0; i < SMALL_ROWS; ++i) {
            lines += TypicalRowText(i);
            lines += i + 1 < SMALL_ROWS ? "\n" : "";
        }
        shell = XtVaAppCreateShell("typingPeer", "TypingPeer", topLevelShellWidgetClass,
                                   xgGraph.xoDisplay, XmNx, PEER_LEFT, XmNy, WINDOW_TOP, XmNwidth,
                                   WINDOW_WIDTH, XmNheight, WINDOW_HEIGHT, nullptr);
        std::array<Arg, 2> args{};
        XtSetArg(args[0], XmNeditMode, XmMULTI_LINE_EDIT);
        XtSetArg(args[1], XmNvalue, lines.c_str());
        text = XmCreateScrolledText(shell, const_cast<char*>("text"), args.data(), args.size());
        XtManageChild(text);
        XtRealizeWidget(shell);
        Pump(SETTLE_MS);
        XmTextSetInsertionPosition(text, XmTextGetLastPosition(text));
        XmTextShowPosition(text, XmTextGetLastPosition(text));
        (void)XmProcessTraversal(text, XmTRAVERSE_CURRENT);
        Pump(SETTLE_MS);
        keyboard = Keyboard(text);
    }
    ~ScrolledTextSide() { XtDestroyWidget(shell); }
    ScrolledTextSide(const ScrolledTextSide&) = delete;
    ScrolledTextSide& operator=(const ScrolledTextSide&) = delete;
    ScrolledTextSide(ScrolledTextSide&&) = delete;
    ScrolledTextSide& operator=(ScrolledTextSide&&) = delete;

    // The key, then the same round trip as the notebook's.
    void key(KeySym sym) {
        keyboard.type(sym);
        Drain();
    }
    [[nodiscard]] XmTextPosition length() const { return XmTextGetLastPosition(text); }

private:
    static constexpr int32_t SETTLE_MS = 300;

    Widget shell = nullptr;
    Widget text = nullptr;
    Keyboard keyboard{nullptr};
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// KEYS keys on one side, a letter typed and taken back again, and the server done with them.
template <class Side>
double MillisecondsTyping(Side& side) {
    const auto start = std::chrono::steady_clock::now();
    for (int32_t k = 0; k < KEYS / 2; ++k) {
        side.key(XK_a);
        side.key(XK_BackSpace);
    }
    XSync(xgGraph.xoDisplay, False);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The rounds, fewer for a run under a profiler: QV_TYPING_ROUNDS in the environment.
size_t PeerRounds() {
    const char* set = std::getenv("QV_TYPING_ROUNDS");
    const int rounds = set != nullptr ? std::atoi(set) : 0;
    return rounds > 0 && rounds < MAX_PEER_ROUNDS ? static_cast<size_t>(rounds) : PEER_ROUNDS;
}

void BM_TypingAgainstScrolledText(benchmark::State& state) {
    if (!bench::AppDisplayOpened(state)) {
        return;
    }
    const NoQuestions questions;
    NotebookWindowSide notebook;
    ScrolledTextSide peer;
    // Each side's keys must do their work: a letter lengthens the peer's text by one and
    // changes the notebook's last row, and the letter taken back restores both.
    const XmTextPosition peerLength = peer.length();
    const bool opened = notebook.operandEmpty();
    peer.key(XK_a);
    notebook.key(XK_a);
    const bool typed = peer.length() == peerLength + 1 && !notebook.operandEmpty();
    peer.key(XK_BackSpace);
    notebook.key(XK_BackSpace);
    const bool takenBack = peer.length() == peerLength && notebook.operandEmpty();
    if (!opened || !typed || !takenBack) {
        std::fprintf(stderr, "typing_bench: opened %d typed %d taken back %d\n", opened, typed,
                     takenBack);
        state.SkipWithError("a synthesised key did not reach its window");
        return;
    }
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        const size_t rounds = PeerRounds();
        std::vector<double> ours(rounds);
        std::vector<double> theirs(rounds);
        const uint64_t laidOut = TheoryRowsLaidOut();
        for (size_t r = 0; r < rounds; ++r) {
            // The sides take turns, and take turns going first, so a burst of load falls on both.
            if (r % 2 == 0) {
                ours[r] = MillisecondsTyping(notebook);
                theirs[r] = MillisecondsTyping(peer);
            } else {
                theirs[r] = MillisecondsTyping(peer);
                ours[r] = MillisecondsTyping(notebook);
            }
        }
        const double rowsPerKey = static_cast<double>(TheoryRowsLaidOut() - laidOut) /
                                  (static_cast<double>(KEYS) * static_cast<double>(rounds));
        const double o = Median(ours);
        const double t = Median(theirs);
        state.counters["notebook_ms"] = o;
        state.counters["scrolled_text_ms"] = t;
        state.counters["ratio"] = o / t;
        state.counters["goal"] = PEER_GOAL;
        state.counters["rows_laid_out_per_key"] = rowsPerKey;
    }
    state.counters["peer_text_unchanged"] = peer.length() == peerLength ? 1 : 0;
}
BENCHMARK(BM_TypingAgainstScrolledText)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv

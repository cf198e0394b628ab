#include "app/run_loop.h"

#include <cstdlib>
#include <string>
#include <tuple>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include "app/crash_handler.h"
#include "app/idle_schedule.h"
#include "app/start_up.h"
#include "app/stop_service.h"
#include "base/assert_log.h"
#include "base/error_stack.h"
#include "base/stop_signals.h"
#include "base/trampoline.h"
#include "dispatch/modules.h"
#include "dispatch/open_document.h"
#include "display/comment_edit.h"
#include "display/palette_window.h"
#include "display/recovery_copies.h"
#include "display/selection_hilite.h"
#include "framework/update_list.h"
#include "notebook/open_timing.h"
#include "plugin/event_dispatch.h"
#include "plugin/pipe_reader.h"
#include "x11/alert.h"
#include "x11/app_context.h"
#include "x11/clipboard.h"
#include "x11/colour_manager.h"
#include "x11/cursor.h"
#include "x11/file_names.h"
#include "x11/font_table.h"
#include "x11/graphics.h"
#include "x11/input.h"
#include "x11/input_method.h"
#include "x11/key_table.h"
#include "x11/menus.h"
#include "x11/pane.h"
#include "x11/printing.h"
#include "x11/process_services.h"
#include "x11/splash.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {

bool _runLoopIdle = false;

namespace {

// The splash picture: the first colour image.
constexpr int32_t SPLASH_IMAGE_RID = 0x150001;

void xTimerCB(XtPointer client, XtIntervalId* /*id*/) noexcept;

IdleSchedule _idleSchedule;
// The timer waiting to fire (0 when stopped) and the interval it was added with.
XtIntervalId _timerId = 0;
unsigned long _timerIntervalMs = 0;
// The turn running drew, did idle work or handled a plug-in message.
bool _turnDidWork = false;

// The first turn's delay: Xt runs a timer that is due before it reads the next event.
constexpr unsigned long FIRST_TURN_MS = 1;

// Replaces the waiting timer by one firing in `ms` milliseconds (none for 0).
void setTimer(unsigned long ms) {
    if (_timerId != 0) {
        XtRemoveTimeOut(_timerId);
        _timerId = 0;
    }
    _timerIntervalMs = ms;
    if (ms != 0 && xAppContext() != nullptr) {
        _timerId = XtAppAddTimeOut(xAppContext(), ms, xTimerCB, nullptr);
    }
}

void xTimerCB(XtPointer /*client*/, XtIntervalId* /*id*/) noexcept {
    _timerId = 0;
    _turnDidWork = false;
    xTrampoline([] { xTimerTurn(); });
    // Whatever the turn did, the timer runs again: at the full rate while there is work or
    // input came lately, at the caret's next blink once the program is quiet.
    IdleTurnFacts facts;
    facts.didWork = _turnDidWork;
    facts.pluginMode = xPluginMode();
    facts.frontWindow = _frontWindow != nullptr;
    // An insertion point's lines, or a comment being edited, blink.
    facts.caret = !_caretLines.empty() || _editComment != nullptr;
    facts.now = xTickCount();
    facts.nextBlink = _nextBlinkTime;
    facts.later = xPlatformInfoGathering();
    setTimer(_idleSchedule.nextIntervalMs(facts));
}

// Whether an event may mean the pointer moved relative to a window: a key, a drawing request
// or a message between programs does not, so the pointer need not be asked for after it.
bool mayMovePointer(int type) {
    switch (type) {
    case KeyPress:
    case KeyRelease:
    case Expose:
    case GraphicsExpose:
    case NoExpose:
    case PropertyNotify:
    case SelectionClear:
    case SelectionRequest:
    case SelectionNotify:
    case ClientMessage:
    case FocusIn:
    case FocusOut:
        return false;
    default:
        return true;
    }
}

// An event is about to be handled: the cursor is looked at again, and a slowed or stopped
// timer turns at the full rate (the event may leave drawing or idle work for it).
void noteInput(const XEvent& event) {
    if (mayMovePointer(event.type)) {
        xCursorMayHaveChanged();
    } else {
        xCursorShapeMayHaveChanged();
    }
    _idleSchedule.noteActivity();
    // A turn already due sooner (the first, which shows the palette) is kept.
    if (_timerId == 0 || _timerIntervalMs > TIMER_INTERVAL_MS) {
        setTimer(TIMER_INTERVAL_MS);
    }
}

// Protocol errors of requests that may fail are trapped where they are issued; any other
// is ignored, as the program cannot tell what it belonged to.
int xXErrorHandler(Display* /*display*/, XErrorEvent* /*event*/) noexcept {
    return 0;
}

// The display is gone: nothing can be drawn or asked any more. What can be kept of the unsaved
// notebooks is written as recovery copies and the crash log says where; then the program ends
// at once, before anything else reaches for the dead connection (Xlib would end the process
// when this returns, running exit handlers that may). A second call (from a recovery copy's
// child, or from inside the first) ends that process at once.
int xXIOErrorHandler(Display* /*display*/) noexcept {
    static bool handling = false;
    if (handling || RecoveryCopiesUnderWay()) {
        std::_Exit(1);
    }
    handling = true;
    try {
        const std::string report = RecoveryReport(SaveRecoveryCopies());
        const std::string log = xWriteCrashNote(report);
        // Said as a stop's notices are: a stalled standard error must not hold the end.
        xWriteNotice(report);
        if (!log.empty()) {
            xWriteNotice("This report is kept in " + log + "\n");
        }
    } catch (...) {
        xWriteNotice("The connection to the display was lost.\n");
    }
    std::_Exit(1);
}

void xXtWarningMsgHandler(String, String, String, String, String*, Cardinal*) noexcept {
    xBeep();
}

void xXtWarningHandler(String /*message*/) noexcept {
    xBeep();
}

// The type of parameter N of a function, attributes included (declared only, for decltype).
template <size_t N, typename R, typename... P>
auto parameterType(R (*)(P...)) -> std::tuple_element_t<N, std::tuple<P...>>;

// The toolkit cannot go on after an error: returning would let it run on broken state.
[[noreturn]] void xXtErrorMsgHandler(String, String, String, String, String*, Cardinal*) noexcept {
    xBeep();
    std::_Exit(1);
}

[[noreturn]] void xXtErrorHandler(String /*message*/) noexcept {
    xBeep();
    std::_Exit(1);
}

void installHandlers() {
    // The toolkit types its handlers as not returning, warnings included; warning handlers
    // do return, as the toolkit's own does. The setters' parameters carry the not-returning
    // attribute, which the handler typedefs lack, so the casts name the parameter types.
    XtSetWarningHandler(reinterpret_cast<XtErrorHandler>(&xXtWarningHandler));
    XtSetErrorHandler(
        reinterpret_cast<decltype(parameterType<0>(&XtSetErrorHandler))>(&xXtErrorHandler));
    XtAppSetWarningMsgHandler(xAppContext(),
                              reinterpret_cast<XtErrorMsgHandler>(&xXtWarningMsgHandler));
    XtAppSetErrorMsgHandler(xAppContext(),
                            reinterpret_cast<decltype(parameterType<1>(&XtAppSetErrorMsgHandler))>(
                                &xXtErrorMsgHandler));
    XSetErrorHandler(xXErrorHandler);
    XSetIOErrorHandler(xXIOErrorHandler);
}

// Start-up once the display is open: handlers, colours, keys, graphics, cursors, print
// settings, the splash, the notebook modules, then the documents named on the command line.
// Any error ends the program with status 1.
void startRunning(int argc, char** argv) {
    installHandlers();
    // Before any dialog of the start-up can wait for the user.
    xWatchStopSignals();
    (void)xColourInit();
    (void)xInitKeyTable();
    xInitGraphics();
    oInitRootPane();
    xInitCursors();
    xLoadPrintSettings();
    const bool splash = xTakeArgOption(argc, argv, "-nosplash", 1) == nullptr;
    xSetSplashShown(splash);
    if (splash) {
        xShowSplash(SPLASH_IMAGE_RID);
        xRealizeSplash();
    }
    InitNotebookModules();
    kHoldPaletteUntilDrawn();
    if (splash) {
        (void)xCloseSplash();
    }
    if (!xPluginMode()) {
        (void)xOpenCommandLineDocuments(argc, argv);
        if (_openWindowCount <= 0) {
            xQuitApplication();
        }
    }
    xStartTimer();
}

[[noreturn]] void runLoop() {
    for (;;) {
        try {
            ErrorFrame frame;
            for (;;) {
                XEvent event{};
                _runLoopIdle = true;
                XtAppNextEvent(xAppContext(), &event);
                _runLoopIdle = false;
                // A press may open a menu or be a menu's accelerator: a window that shows
                // before its pulldowns are made gets them now.
                if (event.type == KeyPress || event.type == ButtonPress) {
                    xMakeWaitingPulldowns();
                }
                noteInput(event);
                // Presses and keys pass the input gate first (x11/input_gate.h).
                XtDispatchEvent(&event);
            }
        } catch (const QvError& error) {
            _runLoopIdle = false;
            xReportLoopError(error.code);
        } catch (...) {
            _runLoopIdle = false;
            xReportUnexpectedError();
        }
    }
}

} // namespace

void xReportLoopError(int32_t code) noexcept {
    try {
        xClearFatalErrorFlag();
        (void)xErrorAlert(code);
    } catch (...) {
        xAssertFailed(__FILE__, __LINE__, "error while showing an error");
    }
}

void xReportUnexpectedError() noexcept {
    xAssertFailed(__FILE__, __LINE__, "throw without frame");
    xReportLoopError(0);
}

[[noreturn]] void xRunApplication(int argc, char** argv) {
    try {
        ErrorFrame frame;
        startRunning(argc, argv);
    } catch (const QvError& error) {
        xReportLoopError(error.code);
        std::exit(1);
    }
    runLoop();
}

int32_t xOpenCommandLineDocuments(int argc, char** argv) {
    NoteOpenStarted();
    int32_t opened = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr || argv[i][0] == '-') {
            continue;
        }
        try {
            ErrorFrame frame;
            // Made absolute once, here: the notebook's path is later split into a folder and a
            // name (the Save dialog, recovery copies), which a relative path would join twice.
            const std::string path = xAbsolutePath(argv[i]);
            if (OpenDocumentArg(path.c_str(), xGetFileType(path))) {
                ++opened;
            }
        } catch (const QvError& error) {
            xReportLoopError(error.code);
        }
    }
    // A document that failed to open does not count: the user is asked for one.
    if (opened == 0) {
        OpenDocumentArg(nullptr, 0);
    }
    NoteOpenPhase("opened");
    return opened;
}

void xStartTimer() {
    _runLoopIdle = true;
    // The first turn, which shows the palette, comes as soon as the run loop starts: the
    // notebook's first exposures are drawn in the same pass as the palette's.
    setTimer(FIRST_TURN_MS);
}

void xTimerTurn() {
    // The palette is the one window start-up has still to show: it opens at the first turn,
    // alone, so that it is drawn before the work start-up left for later delays it.
    if (kPaletteHeld()) {
        kReleaseHeldPalette();
        _turnDidWork = true;
        return;
    }
    // The windows are up by the next turn: what start-up left for later starts now (off this
    // thread), and is taken in on a later turn; the windows' pulldowns are made and the input
    // method of the user's character type is opened once the windows are drawn.
    xGatherPendingPlatformInfo();
    xMakeWaitingPulldowns();
    xOpenUserInputMethodWhenIdle();
    if (_runLoopIdle) {
        xIdleUpdate(true);
    }
    // One plug-in message per turn keeps the interface responsive through a burst.
    if (xPluginMode() && xnProgramQueue() != nullptr) {
        if (xnTimerStep(*xnProgramQueue(), &xnDispatchEvent)) {
            _turnDidWork = true;
            // A message may have made, moved or closed a window.
            xCursorMayHaveChanged();
        }
        // A plug-in lives for its host: once the host is gone, nothing will ever come again.
        if (xnHostLost(*xnProgramQueue())) {
            xnEndForLostHost();
        }
    }
}

void xIdleUpdate(bool frontWindow) {
    xMakeWaitingPulldowns();
    if (frontWindow && _frontWindow != nullptr) {
        oWindow* front = _frontWindow;
        // A pending redraw means something changed, perhaps what lies under the pointer.
        if (_updateList.first() != nullptr) {
            xCursorShapeMayHaveChanged();
        }
        // The server is asked where the pointer is only after input that may have moved it: a
        // move sends a motion hint, which is input.
        (void)xUpdateCursor(front);
        if (front->idle()) {
            _turnDidWork = true;
            xCursorShapeMayHaveChanged();
        } else {
            oWindow::tickCaret(_frontWindow);
        }
    }
    for (void* entry = _updateList.first(); entry != nullptr; entry = _updateList.next()) {
        auto* port = static_cast<InternalWindowPort*>(entry);
        if (port->hasPendingUpdate()) {
            port->sendUpdate(/*drop=*/true);
            _turnDidWork = true;
        }
    }
    _updateList.clear();
}

void xQuitApplication() {
    ShutdownNotebookModules();
    xClipboardShutdown();
    xReleaseStdFonts();
    if (xTopShell != nullptr && XtIsRealized(xTopShell)) {
        XtUnrealizeWidget(xTopShell);
    }
    if (xgGraph.xoDisplay != nullptr) {
        XFlush(xgGraph.xoDisplay);
    }
    std::exit(xExitStatus());
}

} // namespace qv

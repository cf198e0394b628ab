// Counts the X requests that wait for a reply (every one goes through Xlib's _XReply, which
// Xlib itself calls through its symbol table), until the program's first timer turn (the first
// call of the procedure of its first turn's 1 ms timeout or of a 50 ms one), and writes the
// count to standard error then. Loaded
// with LD_PRELOAD into the program by the start-up test; part of no program.

#include <cstdio>
#include <dlfcn.h>
#include <memory>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace {

using ReplyFn = Status (*)(Display*, xReply*, int, Bool);
using AddTimeOutFn = XtIntervalId (*)(XtAppContext, unsigned long, XtTimerCallbackProc, XtPointer);

long _replies = 0;
bool _reported = false;

constexpr unsigned long PROGRAM_TIMER_MS = 50;
constexpr unsigned long FIRST_TURN_MS = 1;

struct Wrapped {
    XtTimerCallbackProc proc;
    XtPointer client;
};

void TimerFired(XtPointer client, XtIntervalId* id) {
    const std::unique_ptr<Wrapped> wrapped(static_cast<Wrapped*>(client));
    if (!_reported) {
        _reported = true;
        std::fprintf(stderr, "replies before the first timer turn: %ld\n", _replies);
    }
    wrapped->proc(wrapped->client, id);
}

} // namespace

extern "C" Status _XReply(Display* display, xReply* reply, int extra, Bool discard) {
    static auto real = reinterpret_cast<ReplyFn>(dlsym(RTLD_NEXT, "_XReply"));
    if (!_reported) {
        ++_replies;
    }
    return real(display, reply, extra, discard);
}

extern "C" XtIntervalId XtAppAddTimeOut(XtAppContext app, unsigned long interval,
                                        XtTimerCallbackProc proc, XtPointer client) {
    static auto real = reinterpret_cast<AddTimeOutFn>(dlsym(RTLD_NEXT, "XtAppAddTimeOut"));
    if (_reported || (interval != PROGRAM_TIMER_MS && interval != FIRST_TURN_MS)) {
        return real(app, interval, proc, client);
    }
    return real(app, interval, TimerFired,
                std::make_unique<Wrapped>(Wrapped{proc, client}).release());
}

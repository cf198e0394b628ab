#include "x11/x_errors.h"

#include <X11/Xlib.h>

#include "x11/graphics.h"

namespace qv {
namespace {

int32_t trappedError = 0;

extern "C" int recordXError(Display* /*display*/, XErrorEvent* event) {
    if (trappedError == 0) {
        trappedError = event->error_code;
    }
    return 0;
}

using Handler = int (*)(Display*, XErrorEvent*);

} // namespace

XErrorTrap::XErrorTrap() {
    if (xgGraph.xoDisplay != nullptr) {
        XSync(xgGraph.xoDisplay, False);
    }
    trappedError = 0;
    previous = reinterpret_cast<void*>(XSetErrorHandler(recordXError));
}

XErrorTrap::~XErrorTrap() {
    if (xgGraph.xoDisplay != nullptr) {
        XSync(xgGraph.xoDisplay, False);
    }
    XSetErrorHandler(reinterpret_cast<Handler>(previous));
}

int32_t XErrorTrap::sync() {
    if (xgGraph.xoDisplay != nullptr) {
        XSync(xgGraph.xoDisplay, False);
    }
    return trappedError;
}

} // namespace qv

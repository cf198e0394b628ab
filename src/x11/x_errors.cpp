#include "x11/x_errors.h"

#include <X11/Xlib.h>

#include "x11/graphics.h"

namespace qv {
namespace {

using Handler = int (*)(Display*, XErrorEvent*);

int32_t trappedError = 0;
// The first request the trap covers; errors of earlier requests go on to the handler that
// was in place. Telling them apart by serial spares waiting for the server when the trap is
// set.
unsigned long firstTrapped = 0;
Handler previousHandler = nullptr;

extern "C" int recordXError(Display* display, XErrorEvent* event) {
    if (event->serial < firstTrapped) {
        return previousHandler != nullptr ? previousHandler(display, event) : 0;
    }
    if (trappedError == 0) {
        trappedError = event->error_code;
    }
    return 0;
}

} // namespace

XErrorTrap::XErrorTrap() {
    trappedError = 0;
    firstTrapped = xgGraph.xoDisplay != nullptr ? NextRequest(xgGraph.xoDisplay) : 0;
    syncedTo = firstTrapped;
    previousHandler = XSetErrorHandler(recordXError);
    previous = reinterpret_cast<void*>(previousHandler);
}

XErrorTrap::~XErrorTrap() {
    // The errors of the trapped requests must arrive while the trap is set; after a sync
    // with no request since, they all have.
    if (xgGraph.xoDisplay != nullptr && NextRequest(xgGraph.xoDisplay) != syncedTo) {
        XSync(xgGraph.xoDisplay, False);
    }
    XSetErrorHandler(reinterpret_cast<Handler>(previous));
    previousHandler = nullptr;
    firstTrapped = 0;
}

int32_t XErrorTrap::sync() {
    if (xgGraph.xoDisplay != nullptr) {
        XSync(xgGraph.xoDisplay, False);
        syncedTo = NextRequest(xgGraph.xoDisplay);
    }
    return trappedError;
}

} // namespace qv

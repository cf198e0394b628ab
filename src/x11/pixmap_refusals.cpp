#include "x11/pixmap_refusals.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include "x11/app_context.h"
#include "x11/graphics.h"
#include "x11/port_base.h"

namespace qv {
namespace {

using Handler = int (*)(Display*, XErrorEvent*);

// Creations whose answer has not been read yet. Errors come in request order, so an entry
// whose serial the server has passed without an error was made: the oldest go first.
struct PendingPixmap {
    unsigned long serial = 0;
    unsigned long pixmap = 0;
};
constexpr size_t PENDING_PIXMAPS = 128;
// Refused pixmaps their holders have not yet let go; the oldest is forgotten when full (a
// holder that never comes back leaves nothing to draw through it).
constexpr size_t REFUSED_PIXMAPS = 32;

// Trivially destroyed: pictures may go away while the program exits.
struct Record {
    std::array<PendingPixmap, PENDING_PIXMAPS> pending{};
    size_t pendingCount = 0;
    std::array<unsigned long, REFUSED_PIXMAPS> refused{};
    size_t refusedCount = 0;
    bool scarce = false;
    bool exposeQueued = false;
    uint64_t refusals = 0;
};
Record _record;
Handler _nextHandler = nullptr;

void dropAnswered(Display* display) {
    if (display == nullptr) {
        return;
    }
    // An error of the last request read may still be on its way to the handler.
    const unsigned long answered = LastKnownRequestProcessed(display);
    size_t keep = 0;
    for (size_t i = 0; i < _record.pendingCount; ++i) {
        if (_record.pending[i].serial >= answered) {
            _record.pending[keep++] = _record.pending[i];
        }
    }
    _record.pendingCount = keep;
}

bool isPending(unsigned long pixmap) {
    return std::any_of(_record.pending.begin(),
                       _record.pending.begin() + static_cast<std::ptrdiff_t>(_record.pendingCount),
                       [pixmap](const PendingPixmap& p) { return p.pixmap == pixmap; });
}

void noteRefused(unsigned long pixmap) {
    if (_record.refusedCount == REFUSED_PIXMAPS) {
        std::copy(_record.refused.begin() + 1, _record.refused.end(), _record.refused.begin());
        --_record.refusedCount;
    }
    _record.refused[_record.refusedCount++] = pixmap;
    _record.scarce = true;
    ++_record.refusals;
}

// Whatever was drawn through a refused pixmap never reached the windows: they are exposed
// again once the loop runs (an error handler may send no request itself).
void exposeAllWindows(XtPointer /*client*/, XtIntervalId* /*id*/) noexcept {
    _record.exposeQueued = false;
    Display* display = xDisplay();
    if (display == nullptr) {
        return;
    }
    xForEachPort(
        [display](InternalPortBase& half) {
            const unsigned long window = half.getDrawable();
            if (window != 0) {
                XClearArea(display, window, 0, 0, 0, 0, True);
            }
            return true;
        },
        iWINDOW_PORT | iSCROLLWINDOW_PORT);
}

void queueExpose() {
    if (_record.exposeQueued || xAppContext() == nullptr) {
        return;
    }
    _record.exposeQueued = true;
    (void)XtAppAddTimeOut(xAppContext(), 0, exposeAllWindows, nullptr);
}

extern "C" int handlePixmapErrors(Display* display, XErrorEvent* event) {
    if (xNotePixmapError(event->serial, event->request_code, event->resourceid)) {
        return 0;
    }
    return _nextHandler != nullptr ? _nextHandler(display, event) : 0;
}

} // namespace

void xInstallPixmapRefusalHandler() {
    const Handler previous = XSetErrorHandler(handlePixmapErrors);
    if (previous != handlePixmapErrors) {
        _nextHandler = previous;
    }
}

void xNotePixmapRequest(unsigned long serial, unsigned long pixmap) {
    dropAnswered(xDisplay());
    if (_record.pendingCount == PENDING_PIXMAPS) {
        // Not read for this long: the oldest is taken as made.
        std::copy(_record.pending.begin() + 1, _record.pending.end(), _record.pending.begin());
        --_record.pendingCount;
    }
    _record.pending[_record.pendingCount++] = {serial, pixmap};
}

bool xNotePixmapError(unsigned long serial, int32_t requestCode, unsigned long resource) {
    if (requestCode == X_CreatePixmap) {
        for (size_t i = 0; i < _record.pendingCount; ++i) {
            if (_record.pending[i].serial == serial) {
                noteRefused(_record.pending[i].pixmap);
                queueExpose();
                return true;
            }
        }
        return false;
    }
    // Drawing into, copying from or freeing a refused pixmap: nothing to report, the picture
    // is made again when next used.
    return resource != 0 && (xPixmapRefused(resource) || isPending(resource));
}

bool xPixmapRefused(unsigned long pixmap) {
    return pixmap != 0 &&
           std::find(_record.refused.begin(),
                     _record.refused.begin() + static_cast<std::ptrdiff_t>(_record.refusedCount),
                     pixmap) !=
               _record.refused.begin() + static_cast<std::ptrdiff_t>(_record.refusedCount);
}

void xForgetRefusedPixmap(unsigned long pixmap) {
    auto* end = _record.refused.begin() + static_cast<std::ptrdiff_t>(_record.refusedCount);
    auto* at = std::find(_record.refused.begin(), end, pixmap);
    if (at != end) {
        std::copy(at + 1, end, at);
        --_record.refusedCount;
    }
}

bool xPixmapsScarce() {
    return _record.scarce;
}

void xSetPixmapsScarce(bool scarce) {
    _record.scarce = scarce;
}

uint64_t xPixmapRefusals() {
    return _record.refusals;
}

} // namespace qv

/*
 * Ties a window pane to its native X11 half, an InternalWindowPort, and tracks which window is in
 * front. oPane::newWindow calls open, which creates and realizes the port, and then attaches the
 * content pane; windowReady later fits the content and maps a shell that was kept hidden.
 * Activation, the front window's menus and the destructor share _frontWindow, while most native
 * operations go through port().
 */
#include "x11/window.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "base/assert_log.h"
#include "base/tick_clock.h"
#include "framework/owned.h"
#include "framework/update_list.h"
#include "x11/embedded_window.h"
#include "x11/graphics.h"
#include "x11/menus.h"
#include "x11/question_hold.h"
#include "x11/window_order.h"
#include "x11/window_port.h"

namespace qv {

oWindow* _frontWindow = nullptr;
int32_t _openWindowCount = 0;
bool _showWindowsWhenReady = false;
// The earliest tick there is, so the first blink runs at once.
int32_t _nextBlinkTime = -INT32_MAX;

oWindow::~oWindow() {
    // Covers a window destroyed without close(), which would otherwise leave the front pointer
    // dangling.
    if (_frontWindow == this) {
        _frontWindow = nullptr;
        xSetFrontWindowMenus(nullptr);
    }
    InternalWindowPort* half = port();
    if (half != nullptr) {
        half->unrealize();
        oDestroy(half);
    }
    nativePort = nullptr;
    // Lower exactly what open raised: floaters were never counted.
    if (counted) {
        --_openWindowCount;
    }
}

// Logs an assertion and returns null when there is no port or it has another type, so callers must
// test the result.
InternalWindowPort* oWindow::port() {
    auto* half = dynamic_cast<InternalWindowPort*>(nativePort);
    if (half == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "iwp");
    }
    return half;
}

void oWindow::open(const char* title, const oZone* zone, uint8_t flags) {
    openFlags = flags;
    menuBar = nullptr;
    ready = 0;
    const oZone where =
        zone != nullptr ? *zone : oZone{0, 0, DEFAULT_WINDOW_SIZE, DEFAULT_WINDOW_SIZE};
    attach(_rootPane, where, {0, 0});
    originX = 0;
    originY = 0;
    oZone creation = where;
    // Only the native shell is limited to the screen: for a zone 2000 wide on a 1280 wide screen,
    // the pane is attached at 2000 and the shell is created at 1280.
    if (xgGraph.screen != nullptr) {
        creation.right = creation.left + std::min(where.width(), xScreenWidth());
        creation.bottom = creation.top + std::min(where.height(), xScreenHeight());
    }
    std::unique_ptr<InternalWindowPort> half;
    if ((flags & oScrollingWin) != 0) {
        half = std::make_unique<InternalScrollWindowPort>(this);
    } else {
        half = std::make_unique<InternalWindowPort>(this);
    }
    // Stored before create() runs, so port() already works during creation. From the release on,
    // the window owns the port and its destructor destroys it.
    nativePort = half.get();
    InternalWindowPort* made = half.release();
    // The embedded flag wins: a window with both flags gets no menu bar.
    made->create(creation, (flags & oMenuBarWin) != 0 && (flags & oEmbeddedWin) == 0);
    made->setTitle(title);
    // A window in a browser page is shown where the page puts it, at once.
    hiddenUntilReady = _showWindowsWhenReady && (flags & oEmbeddedWin) == 0;
    xRealizeWindowShell(made, !hiddenUntilReady);
    if (!isFloater()) {
        ++_openWindowCount;
        counted = true;
    }
}

void oWindow::windowReady() {
    InternalWindowPort* half = port();
    if (content == nullptr || half == nullptr) {
        return;
    }
    // The content is resized by the gap between its far edge and the draw area's: an area 300 wide
    // with content 280 wide at left 5 gives 15. This comes before the mapping below, so a hidden
    // window first appears with its content fitted.
    const oSize area = half->drawAreaSize();
    parentResized({area.width - content->width - content->location.left,
                   area.height - content->height - content->location.top});
    half->updateScrollBars();
    ready = 1;
    if (hiddenUntilReady) {
        hiddenUntilReady = false;
        xMapWindowShell(half);
    }
}

void oWindow::focus() {
    // The front window need not have the focus: without a window manager it stays with the
    // window the user last gave it to.
    if (_frontWindow == this && _focusPort != nullptr && _focusPort == port()) {
        return;
    }
    if (InternalWindowPort* half = port()) {
        half->raise(true);
    }
}

// Leaves out untouched on failure, so the caller should set it beforehand. A shell at x 100 with
// width 300 gives a right edge of 400.
void oWindow::getBounds(oZone* out) {
    InternalWindowPort* half = port();
    if (out == nullptr || half == nullptr || half->shell == nullptr) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    // A shell not yet mapped takes its geometry from the port instead of from its X window.
    const bool known = hiddenUntilReady ? xUnshownShellGeometry(half, &x, &y, &w, &h)
                                        : xGetShellGeometry(xShellWindow(half), &x, &y, &w, &h);
    if (known) {
        oZoneSet(*out, x, y, x + w, y + h, 0, 0);
    }
}

void oWindow::setTitle(const char* title) {
    if (title == nullptr) {
        return;
    }
    if (InternalWindowPort* half = port()) {
        half->setTitle(title);
    }
}

void oWindow::getTitle(std::string& out) {
    if (InternalWindowPort* half = port()) {
        out = half->getTitle();
    }
}

void oWindow::invalidate(const oZone* zone) {
    InternalWindowPort* half = port();
    if (half == nullptr) {
        return;
    }
    // A null zone means the whole window. The port gathers the zones, while the update list
    // refuses duplicates and so holds the port once however many zones are added.
    half->addInvalid(zone != nullptr ? *zone : bounds);
    _updateList.add(half, xList::Duplicates::REFUSE);
}

bool oWindow::intersectsZone(const oZone* zone) {
    oZone overlap;
    return oZoneIntersect(zone != nullptr ? *zone : bounds, bounds, overlap);
}

int32_t oWindow::close() {
    // A command of this window may be suspended below the question, and would go on with the
    // window freed: the close is refused (the bell rings) until the question is answered.
    if (xRefuseDuringQuestion()) {
        return 0;
    }
    const int32_t answer = closeQuery() ? 1 : 0;
    if (answer == 1) {
        // Runs while the window is still whole, so the content and the windowDeactivated hook can
        // use it. After oDestroy no member may be touched; the answer is a local for that reason.
        deactivate();
        oDestroy(this);
        xFrontAfterClose();
    }
    return answer;
}

bool oWindow::keyDown(int32_t keyCode) {
    return content != nullptr && content->keyDown(keyCode);
}

bool oWindow::textInput(uint16_t character) {
    return content != nullptr && content->textInput(character);
}

void oWindow::activate() {
    if (_frontWindow == this) {
        return;
    }
    if (_frontWindow != nullptr) {
        // Must come before _frontWindow changes, because deactivate() returns at once for a window
        // that is not in front.
        _frontWindow->deactivate();
    }
    _frontWindow = this;
    // Menu operations act on the front window's own menus.
    xSetFrontWindowMenus(static_cast<WindowMenus*>(menuBar));
    windowActivated();
    if (content != nullptr) {
        content->activate();
    }
}

void oWindow::deactivate() {
    if (_frontWindow != this) {
        return;
    }
    // The content and the hook run with this window still in front and its menus still set; both
    // are cleared afterwards.
    if (content != nullptr) {
        content->deactivate();
    }
    windowDeactivated();
    _frontWindow = nullptr;
    xSetFrontWindowMenus(nullptr);
}

void oWindow::blinkCaret() {
    if (content != nullptr) {
        content->blinkCaret();
    }
}

// Stops at the first child that reports true, so the siblings after it get no idle call in that
// pass.
bool oWindow::idle() {
    for (oPane* child = firstChild; child != nullptr; child = child->nextSibling) {
        if (child->idle()) {
            return true;
        }
    }
    return false;
}

void oWindow::tickCaret(oWindow* window) {
    const int32_t now = xTickCount();
    if (now < _nextBlinkTime) {
        return;
    }
    if (window != nullptr) {
        window->blinkCaret();
    }
    // Counts from now, not from the missed deadline, so a late call causes one blink and no burst:
    // at tick 1000 with an interval of 500 the next is due at 1500. The deadline moves even when
    // window is null. The unsigned sum wraps instead of overflowing a signed integer.
    _nextBlinkTime = static_cast<int32_t>(static_cast<uint32_t>(now) + xCaretBlinkTime());
}

// The caller receives the new window, which is not yet ready: windowReady() has still to be
// called.
oWindow* oPane::newWindow(oPane* pane, const char* title, const oZone* zone, uint8_t flags) {
    std::unique_ptr<oWindow> made = oNewWindowFor(flags);
    pane->parent = made.get();
    made->open(title, zone, flags);
    // Set only after open() has returned, so code that open() runs cannot count on this pane being
    // the content. The pane then takes the window's bounds.
    made->content = pane;
    pane->attach(made.get(), made->bounds, {0, 0});
    return made.release();
}

} // namespace qv

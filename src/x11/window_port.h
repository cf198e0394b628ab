#pragma once

// The X half of a window: a top-level shell holding the form "window", the frame "frame" and
// the drawing area "canvas" (in a scrolled window with two bars for scrolling windows), plus
// the main menu bar when asked for. It keeps the window's pending invalid region and turns it
// into one expose when the idle update asks.

#include <cstdint>
#include <memory>
#include <string>

#include "framework/zone.h"
#include "x11/menus.h"
#include "x11/pane.h"
#include "x11/port_base.h"
#include "x11/region.h"

struct _WidgetRec; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

class oWindow;
class oScrollPane;

class InternalWindowPort : public InternalWidgetPort {
public:
    explicit InternalWindowPort(oWindow* owner);
    // Leaves the update list and forgets being the floater or the focus port.
    ~InternalWindowPort() override;
    InternalWindowPort(const InternalWindowPort&) = delete;
    InternalWindowPort& operator=(const InternalWindowPort&) = delete;
    InternalWindowPort(InternalWindowPort&&) = delete;
    InternalWindowPort& operator=(InternalWindowPort&&) = delete;

    // A button press at (x, y) of the drawing area.
    void click(int32_t x, int32_t y) override;
    // The window redraws when it is ready.
    void redraw() override;
    // The drawing area's new size.
    virtual void resized(int32_t newWidth, int32_t newHeight);
    virtual void updateScrollBars() {}
    // Builds the shell and widgets at `zone` (screen pixels).
    virtual void create(const oZone& zone, bool withMenuBar);

    void setTitle(const char* title);
    [[nodiscard]] std::string getTitle() const;
    // Brings a viewable shell to the front, with the input focus when asked.
    void raise(bool withFocus);
    [[nodiscard]] bool isFloater() const;
    // Merges the zone into the pending region.
    void addInvalid(const oZone& zone);
    [[nodiscard]] bool hasPendingUpdate() const { return invalidRegion != nullptr; }
    // Sends one synthetic expose for the pending region's bounding box; drop forgets it.
    void sendUpdate(bool drop);
    // Leaves the update list; unrealises the shell outside plug-in mode.
    void unrealize();
    // Sets the pointer cursor once the shell has a window.
    void setCursor(unsigned long cursor, bool onShell);
    // The drawing area's size in pixels.
    [[nodiscard]] oSize drawAreaSize() const;
    [[nodiscard]] oWindow* window() const;

    _WidgetRec* form = nullptr;
    _WidgetRec* shell = nullptr;
    RegionPtr invalidRegion;
    // The window's own menus, when it has a menu bar.
    std::unique_ptr<WindowMenus> menus;

protected:
    // Shell, form and frame; false (logged) when one cannot be made.
    bool createFrame(const oZone& zone);
    // The menu bar above the frame, when asked for.
    void addMenuBar(bool withMenuBar);
    // The GC and the callbacks of the drawing area and the form.
    void finishCreate();

    _WidgetRec* frame = nullptr;
};

class InternalScrollWindowPort : public InternalWindowPort {
public:
    explicit InternalScrollWindowPort(oWindow* owner);
    ~InternalScrollWindowPort() override = default;
    InternalScrollWindowPort(const InternalScrollWindowPort&) = delete;
    InternalScrollWindowPort& operator=(const InternalScrollWindowPort&) = delete;
    InternalScrollWindowPort(InternalScrollWindowPort&&) = delete;
    InternalScrollWindowPort& operator=(InternalScrollWindowPort&&) = delete;

    void create(const oZone& zone, bool withMenuBar) override;
    void resized(int32_t newWidth, int32_t newHeight) override;
    void updateScrollBars() override;

    // Scroll positions are clamped to the panorama; the pane scrolls by the difference.
    // With setBar the bar follows and the answer is whether it moved; otherwise true.
    bool scrollToX(int32_t x, bool drawNow, bool setBar);
    bool scrollToY(int32_t y, bool drawNow, bool setBar);
    bool scrollXFromBar(int32_t value, bool drawNow, bool setBar);
    bool scrollYFromBar(int32_t value, bool drawNow, bool setBar);
    // Sets the panorama of the content pane (setPanorama of the scrolled pane).
    void setPanorama(int32_t panoramaWidth, int32_t panoramaHeight, const oPoint* reveal);
    // The bars' value, slider and increment.
    struct BarState {
        int32_t value = 0;
        int32_t slider = 0;
        int32_t increment = 0;
    };
    [[nodiscard]] BarState barState(bool vertical) const;
    // Takes both bars off the window: the drawing area fills it, and the pane still scrolls
    // to reveal what the program asks for.
    void hideScrollBars();
    [[nodiscard]] bool scrollBarsShown() const;

    _WidgetRec* scrolledWindow = nullptr;
    _WidgetRec* horizontalBar = nullptr;
    _WidgetRec* verticalBar = nullptr;
    int32_t scrollX = 0;
    int32_t scrollY = 0;

private:
    [[nodiscard]] oScrollPane* pane() const;
    void rescaleBars();
};

// The floating window's port, the port that last had the keyboard focus; null when none.
extern InternalWindowPort* _floaterPort;
extern InternalWindowPort* _focusPort;

// Makes the port's top-level shell at `zone`; in plug-in mode the shell takes the browser
// window stored by the plug-in instance.
void xCreateTopShell(InternalWindowPort* port, const oZone& zone);
// Asks the window manager to activate the shell, then maps and raises it.
void xRaiseShell(InternalWindowPort* port);
// The shell window's place and size on the screen as the window manager sees it.
[[nodiscard]] bool xGetShellGeometry(unsigned long window, int32_t* x, int32_t* y, int32_t* width,
                                     int32_t* height);
// The geometry the shell widget holds for a window never yet shown: where it was made and
// moved to; nothing can have moved it since, so the server is not asked.
[[nodiscard]] bool xUnshownShellGeometry(const InternalWindowPort* port, int32_t* x, int32_t* y,
                                         int32_t* width, int32_t* height);
// Moves and resizes the window's shell to the zone.
void xSetWindowBounds(oWindow* window, const oZone& zone);
// Make room for the palette at `palette` (screen pixels) and take it back.
void xFrontWindowYield(const oZone& palette);
// Makes room for the palette in a given window (the front window or one not shown yet).
void xWindowYield(oWindow* window, const oZone& palette);
void xFrontWindowReclaim(const oZone& palette);
// The shell dialogs are parented on: the front window's, else the application's.
[[nodiscard]] _WidgetRec* xDialogParentShell();
// The application's top shell (made at start-up).
extern _WidgetRec* xTopShell;

// The default screen's size in pixels.
[[nodiscard]] int32_t xScreenWidth();
[[nodiscard]] int32_t xScreenHeight();
// The X window of the port's shell; 0 before it is realised.
[[nodiscard]] unsigned long xShellWindow(const InternalWindowPort* port);
// Realises the shell when it is not yet and sets the pointer cursors of a new window; without
// `map` the shell is not shown until xMapWindowShell.
void xRealizeWindowShell(InternalWindowPort* port, bool map = true);
void xMapWindowShell(InternalWindowPort* port);

// The X halves of pane members: inverting and scrolling the pixels of a pane's native port,
// and scrolling and drag-tracking a scroll pane's drawing area.
void xPaneInvertZone(oPane& pane, const oZone& zone);
void xPaneScrollZone(oPane& pane, const oZone& zone, int32_t dx, int32_t dy);
void xScrollPaneBy(oScrollPane& pane, int32_t delta, bool vertical, bool drawNow);
int32_t xTrackScrollPaneDrag(oScrollPane& pane, const DragCallback& move,
                             const DragEndCallback& end, const DragCallback& feedback);

// XOR drawing of panes; doing it twice restores the picture.
void xFrameZoneXor(oGraphPort* port, const oZone& zone, int32_t lineWidth);
void xFrameRegionXor(oGraphPort* port, xRegion& region, int32_t lineWidth);

} // namespace qv

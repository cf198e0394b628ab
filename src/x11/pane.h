#pragma once

// Panes: graph ports that sit in a tree. The root pane holds the windows, a window holds its
// content pane, and any pane may hold further panes. All panes of a window draw through the
// window's one X half and differ only in origin and bounds. Clicks and cursor queries go down
// to the first child under the point, invalidations go up to the window, and activation,
// resizing, redrawing and idle work spread downward.

#include <cstdint>
#include <functional>

#include "framework/zone.h"
#include "x11/native_port.h"

namespace qv {

class oWindow;

// Called with the pointer in the dragging port's coordinates.
using DragCallback = std::function<void(oPoint)>;
using DragEndCallback = std::function<int32_t(oPoint)>;

// A graph port over a widget: panes, list boxes and dialog items.
class oWidget : public oNativePort {
public:
    oWidget() = default;
    ~oWidget() override = default;
    oWidget(const oWidget&) = delete;
    oWidget& operator=(const oWidget&) = delete;
    oWidget(oWidget&&) = delete;
    oWidget& operator=(oWidget&&) = delete;

    // Follows the mouse while a button stays down: `move` for every new position, then
    // `end` with the last one (at once when no button is down). `feedback` is called around
    // automatic scrolling by ports that scroll; others ignore it. Answers end's result.
    virtual int32_t trackDrag(const DragCallback& move, const DragEndCallback& end,
                              const DragCallback& feedback = {});
    virtual void startInvertLine(int32_t lineWidth);
    virtual void drawInvertString(std::string_view text, int32_t font, int32_t x, int32_t y);
    virtual void invertPolygon(std::span<const oPoint> points, int32_t shape);

    bool containsRect(int32_t /*x*/, int32_t /*y*/, oSize /*size*/) override { return false; }

    // bounds and clip = zone, width and height its extent, default colours, the screen's
    // resolution and scale, X font metrics.
    void initPort(const oZone& zone);
};

// Edges that follow the parent when it is resized.
constexpr uint8_t ATTACH_TOP = 0x1;
constexpr uint8_t ATTACH_LEFT = 0x2;
constexpr uint8_t ATTACH_BOTTOM = 0x4;
constexpr uint8_t ATTACH_RIGHT = 0x8;
// The pane grows with its parent.
constexpr uint8_t ATTACH_DEFAULT = ATTACH_RIGHT | ATTACH_BOTTOM;
// The four edge bits; the bits above them are kept by attach.
constexpr uint8_t ATTACH_EDGES = 0x0F;
// Bits the root pane clears; nothing reads them.
constexpr uint8_t ATTACH_ROOT_CLEARED = 0x30;

// What adjustCursor answers for a point.
struct CursorAnswer {
    int32_t kind = 0;
    int32_t helpId = 0;
    // Where the answer holds, in the asking pane's coordinates.
    oZone zone;
};

class oPane : public oWidget {
public:
    oPane() = default;
    // Destroys the children first, then leaves the parent's child list.
    ~oPane() override;
    oPane(const oPane&) = delete;
    oPane& operator=(const oPane&) = delete;
    oPane(oPane&&) = delete;
    oPane& operator=(oPane&&) = delete;

    // Panes ask their parent; the window answers.
    virtual void windowReady();
    virtual void focus();
    // Nothing is written when `out` is null or the window cannot say.
    virtual void getBounds(oZone* out);
    virtual void setTitle(const char* title);
    virtual void getTitle(std::string& out);
    // Null invalidates the whole pane. Nothing is drawn now: the idle update draws later.
    virtual void invalidate(const oZone* zone);
    virtual bool intersectsZone(const oZone* zone);
    // Answers closeQuery's answer; an exact 1 destroys the window, `this` included.
    virtual int32_t close();
    virtual bool keyDown(int32_t keyCode);
    virtual bool textInput(uint16_t character);
    virtual CursorAnswer adjustCursor(oPoint point);
    virtual void click(oPoint point);
    virtual void rightClick(oPoint point);
    virtual bool closeQuery();
    virtual void parentResized(oPoint delta);
    virtual void updateOrigin();
    virtual void redraw();
    virtual void showPageBreaks(bool show);
    virtual void windowActivated();
    virtual void windowDeactivated();
    virtual void activate() {}
    virtual void deactivate() {}
    virtual void blinkCaret() {}
    // True when work was done.
    virtual bool idle() { return false; }

    // Makes the pane the last child of `parent`, lying at `zone` of the parent's coordinates,
    // with its own coordinates starting at `offset`.
    void attach(oPane* parent, const oZone& zone, oPoint offset);
    // Makes a window for the pane (flags: the window's open flags) and attaches the pane as
    // its content. Answers the window.
    static oWindow* newWindow(oPane* pane, const char* title, const oZone* zone, uint8_t flags);

    // XOR drawing in the pane's coordinates (the window's X half draws); twice restores.
    void invertZone(const oZone& zone);
    void hiliteZone(const oZone& zone) { invertZone(zone); }
    void invertRegion(xRegion& region);
    // Copies the zone's pixels by (dx, dy) and erases the strips uncovered.
    void scrollZone(const oZone& zone, int32_t dx, int32_t dy);

    // The first child whose location holds `point`, with the point in that child's
    // coordinates; null when none does.
    [[nodiscard]] oPane* childAt(oPoint point, oPoint& inChild) const;

    oPane* nextSibling = nullptr;
    oPane* firstChild = nullptr;
    // The root pane is its own parent.
    oPane* parent = nullptr;
    // Where the pane lies, in the parent's port coordinates.
    oZone location;
    uint8_t attachments = ATTACH_DEFAULT;

protected:
    // Lets the X side of a window act on the tree when it is destroyed.
    void unlinkFromParent();
};

class oEmbeddedPane : public oPane {
public:
    oEmbeddedPane() = default;
    ~oEmbeddedPane() override = default;
    oEmbeddedPane(const oEmbeddedPane&) = delete;
    oEmbeddedPane& operator=(const oEmbeddedPane&) = delete;
    oEmbeddedPane(oEmbeddedPane&&) = delete;
    oEmbeddedPane& operator=(oEmbeddedPane&&) = delete;

    virtual void embeddedPanePrint();
};

// The root of the tree; made by oInitRootPane, null before.
extern oPane* _rootPane;

// Makes the root pane (once), then runs the user-abort poll once.
void oInitRootPane();

} // namespace qv

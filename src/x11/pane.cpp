/*
 * Implements the default behaviour of a tree of drawing panes, where each pane knows its parent,
 * its first child and its next sibling. Requests such as focus, titles, invalidation and closing
 * climb through realParent until an override answers or the parents run out. Clicks and cursor
 * queries descend through childAt, which converts the point into the child's coordinates at each
 * level, while activation, resizing and origin updates visit the whole subtree. attach links a
 * pane in and derives its port and origin from the parent, so the parent has to be set up first.
 */
#include "x11/pane.h"

#include "base/abort_poll.h"
#include "base/assert_log.h"
#include "framework/owned.h"
#include "x11/graphics.h"
#include "x11/region.h"
#include "x11/window_port.h"

namespace qv {

oPane* _rootPane = nullptr;

namespace {

// drawInvertString draws in light grey; in invert mode the colour does not change the result.
constexpr oColor INVERT_TEXT_COLOR{192, 192, 192, 255};

// Whether `pane` has a parent other than itself (the root pane is its own parent).
oPane* realParent(const oPane* pane) {
    // Null comes back for the root and for a pane that is not attached, so calls that climb the
    // tree stop there; following the root's own parent link would recurse without end.
    return pane->parent != pane ? pane->parent : nullptr;
}

} // namespace

void oWidget::startInvertLine(int32_t lineWidth) {
    startDeluxeLine(lineWidth, &DEFAULT_BACK_COLOR, LineStyle::DASH_SOLID, TransferMode::TM_INVERT);
}

void oWidget::drawInvertString(std::string_view text, int32_t font, int32_t x, int32_t y) {
    drawDeluxeString(text, font, x, y, &INVERT_TEXT_COLOR, TransferMode::TM_INVERT);
}

void oWidget::invertPolygon(std::span<const oPoint> points, int32_t shape) {
    paintPolygon(points, &foreColor, TransferMode::TM_INVERT, 0, shape);
}

// Overwrites colours, clip and resolution, and attach calls it, so port settings that differ from
// the defaults have to be made after attaching.
void oWidget::initPort(const oZone& zone) {
    bounds = zone;
    clip = zone;
    width = zone.width();
    height = zone.height();
    foreColor = DEFAULT_FORE_COLOR;
    backColor = DEFAULT_BACK_COLOR;
    resolution = _screenResolution;
    scale = _screenScale;
    usePSMetrics = false;
}

oPane::~oPane() {
    oPane* child = firstChild;
    while (child != nullptr) {
        // The sibling is read before the child goes, because the child's destructor unlinks it and
        // clears its nextSibling.
        oPane* next = child->nextSibling;
        oDestroy(child);
        child = next;
    }
    unlinkFromParent();
}

void oPane::unlinkFromParent() {
    oPane* owner = realParent(this);
    if (owner == nullptr) {
        return;
    }
    // Walks the links rather than the panes, so removing the first child (which changes
    // firstChild) and removing a later one (which changes a sibling's nextSibling) are the same
    // step.
    for (oPane** link = &owner->firstChild; *link != nullptr; link = &(*link)->nextSibling) {
        if (*link == this) {
            *link = nextSibling;
            break;
        }
    }
    nextSibling = nullptr;
    parent = nullptr;
}

void oPane::windowReady() {
    if (oPane* up = realParent(this)) {
        up->windowReady();
    }
}

void oPane::focus() {
    if (oPane* up = realParent(this)) {
        up->focus();
    }
}

void oPane::getBounds(oZone* out) {
    if (oPane* up = realParent(this)) {
        up->getBounds(out);
    }
}

void oPane::setTitle(const char* title) {
    if (oPane* up = realParent(this)) {
        up->setTitle(title);
    }
}

void oPane::getTitle(std::string& out) {
    if (oPane* up = realParent(this)) {
        up->getTitle(out);
    }
}

void oPane::invalidate(const oZone* zone) {
    oPane* up = realParent(this);
    if (up == nullptr) {
        return;
    }
    if (zone == nullptr) {
        // location is already in the parent's coordinates, so the whole pane needs neither
        // shifting nor clipping.
        up->invalidate(&location);
        return;
    }
    // With location.left 100, a zone whose left is 5 goes up with left 105, cut to location so
    // that a pane cannot invalidate beyond its own edges.
    oZone moved = *zone;
    oZoneOffset(moved, location.left, location.top);
    oZone clipped = moved;
    // An empty result is passed on as it is; the window merges nothing for it.
    (void)oZoneIntersect(moved, location, clipped);
    up->invalidate(&clipped);
}

bool oPane::intersectsZone(const oZone* zone) {
    oPane* up = realParent(this);
    if (up == nullptr) {
        return false;
    }
    if (zone == nullptr) {
        return up->intersectsZone(&location);
    }
    oZone moved = *zone;
    oZoneOffset(moved, location.left, location.top);
    return up->intersectsZone(&moved);
}

int32_t oPane::close() {
    oPane* up = realParent(this);
    return up != nullptr ? up->close() : 0;
}

bool oPane::keyDown(int32_t /*keyCode*/) {
    return false;
}

bool oPane::textInput(uint16_t /*character*/) {
    return false;
}

oPane* oPane::childAt(oPoint point, oPoint& inChild) const {
    // Where children overlap, the one attached earliest wins, since attach appends to the list.
    for (oPane* child = firstChild; child != nullptr; child = child->nextSibling) {
        if (oPtInZone(child->location, point)) {
            // With location.left 100 and bounds.left 30, a point at x 110 becomes 30 + 110 - 100 =
            // 40 in the child.
            inChild = {child->bounds.left + point.x - child->location.left,
                       child->bounds.top + point.y - child->location.top};
            return child;
        }
    }
    return nullptr;
}

CursorAnswer oPane::adjustCursor(oPoint point) {
    oPoint inChild;
    oPane* child = childAt(point, inChild);
    if (child == nullptr) {
        return {0, 0, bounds};
    }
    CursorAnswer answer = child->adjustCursor(inChild);
    // Undoes childAt's conversion for the answered zone: x 40 in that child becomes 40 + 100 - 30
    // = 110 here. Each level does this, so the caller gets the zone in its own coordinates.
    oZoneOffset(answer.zone, child->location.left - child->bounds.left,
                child->location.top - child->bounds.top);
    return answer;
}

void oPane::click(oPoint point) {
    oPoint inChild;
    if (oPane* child = childAt(point, inChild)) {
        child->click(inChild);
    }
}

void oPane::rightClick(oPoint point) {
    oPoint inChild;
    if (oPane* child = childAt(point, inChild)) {
        child->rightClick(inChild);
    }
}

// The first child to refuse ends the search, so the children after it are not asked; a pane
// without children agrees.
bool oPane::closeQuery() {
    for (oPane* child = firstChild; child != nullptr; child = child->nextSibling) {
        if (!child->closeQuery()) {
            return false;
        }
    }
    return true;
}

// Each attached edge moves by delta. For delta.y 10, the bottom bit alone makes the pane 10
// taller; top and bottom together move it down by 10, the two height changes cancelling out; with
// neither bit it stays as it is vertically.
void oPane::parentResized(oPoint delta) {
    if ((attachments & ATTACH_TOP) != 0) {
        originY += delta.y;
        height -= delta.y;
        bounds.bottom -= delta.y;
        clip.bottom -= delta.y;
        location.top += delta.y;
    }
    if ((attachments & ATTACH_BOTTOM) != 0) {
        height += delta.y;
        bounds.bottom += delta.y;
        clip.bottom += delta.y;
        location.bottom += delta.y;
    }
    if ((attachments & ATTACH_LEFT) != 0) {
        originX += delta.x;
        width -= delta.x;
        bounds.right -= delta.x;
        clip.right -= delta.x;
        location.left += delta.x;
    }
    if ((attachments & ATTACH_RIGHT) != 0) {
        width += delta.x;
        bounds.right += delta.x;
        clip.right += delta.x;
        location.right += delta.x;
    }
    for (oPane* child = firstChild; child != nullptr; child = child->nextSibling) {
        child->parentResized(delta);
    }
}

void oPane::updateOrigin() {
    if (oPane* up = realParent(this)) {
        originX = location.left + up->originX - bounds.left;
        originY = location.top + up->originY - bounds.top;
    }
    for (oPane* child = firstChild; child != nullptr; child = child->nextSibling) {
        child->updateOrigin();
    }
}

void oPane::redraw() {
    for (oPane* child = firstChild; child != nullptr; child = child->nextSibling) {
        // The child's location is in this pane's coordinates, hence the question goes to this pane
        // and not to the child. Without a parent the answer is false and no child is redrawn.
        if (intersectsZone(&child->location)) {
            child->redraw();
        }
    }
}

void oPane::showPageBreaks(bool show) {
    for (oPane* child = firstChild; child != nullptr; child = child->nextSibling) {
        if (intersectsZone(&child->location)) {
            child->showPageBreaks(show);
        }
    }
}

void oPane::windowActivated() {
    for (oPane* child = firstChild; child != nullptr; child = child->nextSibling) {
        child->windowActivated();
    }
}

void oPane::windowDeactivated() {
    for (oPane* child = firstChild; child != nullptr; child = child->nextSibling) {
        child->windowDeactivated();
    }
}

// The pane must not be in another child list, since clearing nextSibling would cut off the
// siblings behind it there. Edge bits are reset to the default, so other edges are chosen after
// this call.
void oPane::attach(oPane* newParent, const oZone& zone, oPoint offset) {
    location = zone;
    attachments = static_cast<uint8_t>((attachments & ~ATTACH_EDGES) | ATTACH_DEFAULT);
    parent = newParent;
    nextSibling = nullptr;
    oPane** link = &newParent->firstChild;
    while (*link != nullptr) {
        link = &(*link)->nextSibling;
    }
    *link = this;
    // Copied once and not passed on to children the pane already has, so a tree is attached from
    // the top down.
    nativePort = newParent->nativePort;
    originX = zone.left + newParent->originX - offset.x;
    originY = zone.top + newParent->originY - offset.y;
    // Moves the zone so that its corner is at offset while its size stays; this makes bounds.left
    // equal offset.x, which keeps updateOrigin's formula in agreement with the origin set above.
    oZone own = zone;
    oZoneOffset(own, offset.x - zone.left, offset.y - zone.top);
    initPort(own);
}

void oEmbeddedPane::embeddedPanePrint() {
    QV_CHECK(false, "embeddedPanePrint");
}

void oInitRootPane() {
    if (_rootPane == nullptr) {
        // The root of the pane tree lives as long as the program.
        _rootPane = oMake<oPane>().release();
        _rootPane->parent = _rootPane;
        _rootPane->attachments &= static_cast<uint8_t>(~ATTACH_ROOT_CLEARED);
        // The root does not go through initPort, so it takes the screen's values here, as they
        // stand at the first call.
        _rootPane->resolution = _screenResolution;
        _rootPane->scale = _screenScale;
    }
    xCheckAbort();
}

void oPane::invertZone(const oZone& zone) {
    xPaneInvertZone(*this, zone);
}

// Inverting is XOR, so a spot covered by two of the region's zones would end up unchanged.
void oPane::invertRegion(xRegion& region) {
    for (const oZone* z = xRegionFirst(region); z != nullptr; z = xRegionNext(region)) {
        invertZone(*z);
    }
}

void oPane::scrollZone(const oZone& zone, int32_t dx, int32_t dy) {
    xPaneScrollZone(*this, zone, dx, dy);
}

} // namespace qv

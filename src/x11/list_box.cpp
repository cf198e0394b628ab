/*
 * Shows a dialog list as a scroll bar beside a framed canvas and lets a callback paint each row.
 * xGetListBox keeps or makes the list box of a dialog item; the oListBox holds the rows, selection
 * and drawer, while its port holds the widgets, the view size and the scroll offset. Clicks and
 * bar movements reach the port, which turns pixels into rows through the free functions on
 * ListView and then inverts or repaints. The highlight is an XOR over drawn pixels, so selectedRow
 * and the screen have to change together. The view size and row height must be set before build()
 * runs.
 */
#include "x11/list_box.h"

#include <algorithm>
#include <cstdlib>

#include <X11/Intrinsic.h>
#include <Xm/DrawingA.h>
#include <Xm/Frame.h>
#include <Xm/ScrollBar.h>
#include <Xm/Xm.h>

#include "base/assert_log.h"
#include "base/trampoline.h"
#include "framework/owned.h"
#include "x11/colour_manager.h"
#include "x11/dialog_item.h"
#include "x11/graphics.h"
#include "x11/input.h"
#include "x11/port_base.h"

namespace qv {

class InternalListBoxPort final : public InternalWidgetPort {
public:
    explicit InternalListBoxPort(oListBox* owner)
        : InternalWidgetPort(owner) {
        kind |= iLISTBOX_PORT;
    }

    void click(int32_t x, int32_t y) override;
    void redraw() override { drawRows(); }

    void drawRows();
    void invertRow(int32_t row);
    void selectRow(int32_t row);
    void showRow(int32_t row);
    void scrollTo(int32_t value);
    void build(Widget item, int32_t count);
    [[nodiscard]] ListView view() const;

    Widget scrollBar = nullptr;
    // The item's full width until build() takes off the scroll bar. X takes sizes as unsigned, so
    // the drawing code raises it to at least 1 first.
    int32_t viewWidth = -1;
    int32_t viewHeight = -1;
    // Pixels of the list hidden above the view. It starts at 0 and scrollTo() moves it by whole
    // rows, so it stays a multiple of rowHeight.
    int32_t scrollOffset = 0;
    // Must be at least 1, since drawRows() divides by it unchecked; xGetListBox() clamps what it
    // is given.
    int32_t rowHeight = 1;

private:
    // The cast holds because the constructor takes nothing but an oListBox as owner.
    [[nodiscard]] oListBox* list() const { return static_cast<oListBox*>(ownerWidget); }
};

namespace {

constexpr Dimension SCROLL_BAR_WIDTH = 16;

void xListBoxScrollCB(Widget /*bar*/, XtPointer client, XtPointer call) noexcept {
    xTrampoline([&] {
        auto* data = static_cast<XmScrollBarCallbackStruct*>(call);
        // The void* has to be cast back to InternalPortBase first, the type build() registered,
        // and only then down to the port.
        auto* port = static_cast<InternalListBoxPort*>(static_cast<InternalPortBase*>(client));
        if (port == nullptr || data == nullptr) {
            xAssertFailed(__FILE__, __LINE__, "ilbp");
            return;
        }
        port->scrollTo(data->value);
    });
}

void xListBoxDestroyCB(Widget /*widget*/, XtPointer client, XtPointer /*call*/) noexcept {
    xTrampoline([client] { oDestroy(static_cast<oListBox*>(static_cast<oWidget*>(client))); });
}

} // namespace

// The result has no upper limit: with 20-pixel rows and offset 40, y = 25 gives 65 / 20 = row 3,
// even in a list of two rows. selectRow() refuses rows past the end.
int32_t xListRowAt(const ListView& view, int32_t y) {
    return view.rowHeight > 0 ? (y + view.scrollOffset) / view.rowHeight : 0;
}

int32_t xListScrollOffsetFor(const ListView& view, int32_t value) {
    int32_t d = view.scrollOffset - value;
    if (std::abs(d) < view.rowHeight) {
        return view.scrollOffset;
    }
    // Division truncates toward zero, so the offset stops short of the value rather than passing
    // it. With offset 40, row height 20 and value 95, d is -55, becomes -40, and the new offset is
    // 80.
    d = d / view.rowHeight * view.rowHeight;
    return view.scrollOffset - d;
}

int32_t xListValueShowing(const ListView& view, int32_t row, int32_t slider) {
    const int32_t y = row * view.rowHeight - view.scrollOffset;
    // Both tests are strict, so a row flush with the top or bottom edge still gets a bar value.
    if (y > 0 && y + view.rowHeight < view.viewHeight) {
        return -1;
    }
    // Aims the row at the middle of the view. Row 10 of 30, at 20 pixels each in a 100-pixel view,
    // gives 200 - 50 = 150; scrollTo() then rounds that to whole rows.
    const int32_t value = row * view.rowHeight - view.viewHeight / 2;
    // The bar accepts values up to its maximum less the slider. The inner max keeps that limit
    // from going negative in a short list, where std::clamp would get its bounds in the wrong
    // order.
    return std::clamp(value, 0, std::max(view.rowHeight * view.rowCount - slider, 0));
}

ListView InternalListBoxPort::view() const {
    return {list()->rowCount, rowHeight, viewHeight, scrollOffset};
}

void InternalListBoxPort::drawRows() {
    oListBox* owner = list();
    // XtWindow is 0 until the canvas is realized, and there is nothing to draw on before then.
    if (gc == nullptr || area == nullptr || XtWindow(area) == 0) {
        return;
    }
    const int32_t first = scrollOffset / rowHeight;
    // The row at the bottom edge counts as visible even if partly cut off. With offset 40, a
    // 100-pixel view and 20-pixel rows, first is 2 and last is 7; end is exclusive and stops at
    // the row count.
    const int32_t last = (scrollOffset + viewHeight) / rowHeight;
    const int32_t end = std::min(owner->rowCount, last + 1);
    setFunction(X_FUNCTION_COPY);
    XSetForeground(xDisplay(), gc, backPixel);
    // Clears the whole view, including the space below the last row, so nothing of a longer list
    // or an old highlight stays behind.
    XFillRectangle(xDisplay(), XtWindow(area), gc, 0, std::min(0, first * rowHeight - scrollOffset),
                   static_cast<unsigned>(std::max(viewWidth, 1)),
                   static_cast<unsigned>(std::max({viewHeight, rowHeight * (end - first), 1})));
    XSetForeground(xDisplay(), gc, forePixel);
    // The drawer works in coordinates of its own row, 0 to rowHeight; originY then places each row
    // in the view.
    owner->bounds.top = 0;
    owner->bounds.bottom = rowHeight;
    for (int32_t i = first; i < end; ++i) {
        owner->originX = 0;
        owner->originY = i * rowHeight - scrollOffset;
        if (owner->fillRow != nullptr) {
            owner->fillRow(owner, i);
        }
    }
    // Inverted last, over freshly painted pixels, so that exactly one XOR is in effect.
    if (owner->selectedRow >= first && owner->selectedRow < end) {
        invertRow(owner->selectedRow);
    }
}

// XOR with back ^ fore turns each of the two colours into the other, and a second call on the same
// row restores it. Callers therefore have to know whether the row is inverted at the moment.
void InternalListBoxPort::invertRow(int32_t row) {
    const int32_t y = row * rowHeight - scrollOffset;
    if (row < 0 || row >= list()->rowCount || y + rowHeight < 0 || y - rowHeight > viewHeight ||
        gc == nullptr || area == nullptr || XtWindow(area) == 0) {
        return;
    }
    XSetFunction(xDisplay(), gc, GXxor);
    XSetForeground(xDisplay(), gc, backPixel ^ forePixel);
    XFillRectangle(xDisplay(), XtWindow(area), gc, 0, y,
                   static_cast<unsigned>(std::max(viewWidth, 1)), static_cast<unsigned>(rowHeight));
    XSetForeground(xDisplay(), gc, forePixel);
    XSetFunction(xDisplay(), gc, GXcopy);
    // The GC was changed directly, without setFunction(), so the port's record of the mode is set
    // to match it.
    function = X_FUNCTION_COPY;
}

void InternalListBoxPort::selectRow(int32_t row) {
    oListBox* owner = list();
    // Choosing the selected row again must stop here, as another XOR would wipe out its highlight.
    // A negative row passes and clears the selection; a row past the end leaves it alone.
    if (row == owner->selectedRow || row >= owner->rowCount) {
        return;
    }
    if (owner->selectedRow >= 0) {
        invertRow(owner->selectedRow);
    }
    if (row >= 0) {
        invertRow(row);
    }
    owner->selectedRow = row;
}

void InternalListBoxPort::showRow(int32_t row) {
    if (row < 0 || row >= list()->rowCount || scrollBar == nullptr) {
        return;
    }
    int slider = 0;
    XtVaGetValues(scrollBar, XmNsliderSize, &slider, nullptr);
    const int32_t value = xListValueShowing(view(), row, slider);
    if (value >= 0) {
        // The final True makes the bar run its value-changed callback, and it is that callback,
        // through scrollTo(), that moves the rows.
        XmScrollBarSetValues(scrollBar, value, slider, rowHeight,
                             std::max(viewHeight - rowHeight, 1), True);
    }
}

void InternalListBoxPort::scrollTo(int32_t value) {
    const int32_t newOffset = xListScrollOffsetFor(view(), value);
    const int32_t d = scrollOffset - newOffset;
    if (d == 0) {
        return;
    }
    // Stored before drawing, because drawRows() places rows by the new offset.
    scrollOffset = newOffset;
    // Shifts the pixels that stay in view before the repaint. Going from offset 40 to 80 in a
    // 100-pixel view, d is -40, and the 60 rows of pixels from y = 40 move to y = 0. A jump of a
    // full view or more has nothing to keep.
    if (area != nullptr && XtWindow(area) != 0 && std::abs(d) < viewHeight) {
        const int32_t kept = viewHeight - std::abs(d);
        const int32_t from = d > 0 ? 0 : -d;
        const int32_t to = d > 0 ? d : 0;
        XCopyArea(xDisplay(), XtWindow(area), XtWindow(area), gc, 0, from,
                  static_cast<unsigned>(std::max(viewWidth, 1)), static_cast<unsigned>(kept), 0,
                  to);
    }
    drawRows();
}

void InternalListBoxPort::click(int32_t /*x*/, int32_t y) {
    oListBox* owner = list();
    const int32_t row = xListRowAt(view(), y);
    // Read before selectRow() overwrites it, so a single click on the row already selected can be
    // told from a new choice and is not reported.
    const int32_t previous = owner->selectedRow;
    selectRow(row);
    if (_doubleClick != 0 || row != previous) {
        xCallItemHandler(owner->itemRid, ItemHit);
    }
}

void InternalListBoxPort::build(Widget item, int32_t count) {
    // The item is unmanaged while its children are added, so its parent does not lay it out again
    // for each one; it is managed again once they all exist.
    XtUnmanageChild(item);
    xKeepItemGeometry(item);
    const int32_t barX = std::max(viewWidth - SCROLL_BAR_WIDTH, 1);
    // A list that fits gets a slider filling an insensitive bar. Otherwise the maximum is the full
    // height of the rows: 30 rows of 20 pixels in a 100-pixel view give 600, and values run from 0
    // to 500.
    const bool fits = count * rowHeight <= viewHeight;
    scrollBar = XtVaCreateManagedWidget(
        "vscrollbar", xmScrollBarWidgetClass, item, XmNx, static_cast<Position>(barX), XmNy, 0,
        XmNwidth, SCROLL_BAR_WIDTH, XmNheight, static_cast<Dimension>(std::max(viewHeight, 1)),
        XmNorientation, XmVERTICAL, XmNminimum, 0, XmNincrement, rowHeight, XmNpageIncrement,
        std::max(viewHeight - rowHeight, 1), XmNmaximum,
        fits ? std::max(viewHeight, 1) : count * rowHeight, XmNsliderSize, std::max(viewHeight, 1),
        XmNvalue, 0, XmNsensitive, fits ? False : True, nullptr);
    auto* client = static_cast<InternalPortBase*>(this);
    XtAddCallback(scrollBar, XmNvalueChangedCallback, xListBoxScrollCB, client);
    // The drag callback moves the rows while the slider is held; value-changed reports where it
    // ends up.
    XtAddCallback(scrollBar, XmNdragCallback, xListBoxScrollCB, client);
    Widget frame = XtVaCreateManagedWidget(
        "frame", xmFrameWidgetClass, item, XmNx, 0, XmNy, 0, XmNwidth, static_cast<Dimension>(barX),
        XmNheight, static_cast<Dimension>(std::max(viewHeight, 1)), XmNshadowThickness, 1, nullptr);
    // The frame takes its size from its child: the canvas is given the frame's inside, or
    // the frame shrinks to a dot.
    constexpr int32_t FRAME_SHADOWS = 2;
    Widget canvas = XtVaCreateManagedWidget(
        "canvas", xmDrawingAreaWidgetClass, frame, XmNbackground, xWhitePixel(), XmNmarginWidth, 0,
        XmNmarginHeight, 0, XmNwidth, static_cast<Dimension>(std::max(barX - FRAME_SHADOWS, 1)),
        XmNheight, static_cast<Dimension>(std::max(viewHeight - FRAME_SHADOWS, 1)), nullptr);
    (void)attachDrawArea(canvas);
    xRegisterItemCallbacks(this);
    XtManageChild(item);
    viewWidth = barX;
}

oListBox::~oListBox() {
    oDestroy(nativePort);
    // Cleared so that whatever runs later in the destruction does not meet the deleted port.
    nativePort = nullptr;
}

InternalListBoxPort* oListBox::listPort() const {
    auto* port = dynamic_cast<InternalListBoxPort*>(nativePort);
    if (port == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "ilbp");
    }
    return port;
}

// Not const: the rows and the view origin change through the port.
// NOLINTNEXTLINE(readability-make-member-function-const)
void oListBox::refresh() {
    if (InternalListBoxPort* port = listPort()) {
        port->drawRows();
    }
}

void oListBox::setRowCount(int32_t count) {
    InternalListBoxPort* port = listPort();
    if (port == nullptr || count == rowCount) {
        return;
    }
    rowCount = count;
    if (port->scrollBar != nullptr) {
        if (count * port->rowHeight <= port->viewHeight) {
            XtVaSetValues(port->scrollBar, XmNsensitive, False, nullptr);
        } else {
            XtVaSetValues(port->scrollBar, XmNsensitive, True, XmNvalue, 0, XmNmaximum,
                          count * port->rowHeight, XmNsliderSize, port->viewHeight, nullptr);
        }
    }
    // Set directly rather than through selectRow(), so the old highlight stays on screen until the
    // caller refreshes. An unchanged count returns earlier and keeps the selection.
    selectedRow = -1;
}

// Not const: the selected row changes through the port.
// NOLINTNEXTLINE(readability-make-member-function-const)
void oListBox::select(int32_t row) {
    if (InternalListBoxPort* port = listPort()) {
        port->selectRow(row);
        port->showRow(row);
    }
}

oListBox* xGetListBox(int32_t rid, int32_t count, int32_t selected, int32_t rowHeight,
                      ListRowDrawer fill) {
    oWidget* kept = nullptr;
    Widget item = xDialogItemWidget(rid, kept);
    if (item == nullptr) {
        return nullptr;
    }
    if (auto* existing = dynamic_cast<oListBox*>(kept)) {
        // Row height is not compared: a kept list box goes on with the height it was made with.
        if (existing->rowCount == count && existing->fillRow == fill) {
            existing->select(selected);
            return existing;
        }
        // The old list box goes with its widgets; the new one starts at the top.
        XtRemoveCallback(item, XmNdestroyCallback, xListBoxDestroyCB,
                         static_cast<oWidget*>(existing));
        WidgetList children = nullptr;
        Cardinal childCount = 0;
        XtVaGetValues(item, XmNchildren, &children, XmNnumChildren, &childCount, nullptr);
        // Runs from the end because XtDestroyWidget may take a child out of this very array at
        // once, shifting the entries after it.
        for (Cardinal i = childCount; i > 0; --i) {
            XtDestroyWidget(children[i - 1]);
        }
        oDestroy(existing);
    }
    Dimension width = 0;
    Dimension height = 0;
    XtVaGetValues(item, XmNwidth, &width, XmNheight, &height, nullptr);
    // The item's widget owns the list box: its destroy callback ends it.
    auto* list = oMake<oListBox>().release();
    list->itemRid = rid;
    list->rowCount = count;
    // Stored without inverting anything, as no canvas exists yet; the first drawRows() adds the
    // highlight.
    list->selectedRow = selected;
    list->fillRow = fill;
    list->initPort({0, 0, width, height});
    auto* port = oMake<InternalListBoxPort>(list).release();
    list->nativePort = port;
    port->rowHeight = std::max(rowHeight, 1);
    port->viewWidth = width;
    port->viewHeight = height;
    port->build(item, count);
    list->width = port->viewWidth;
    list->bounds.right = port->viewWidth;
    port->showRow(selected);
    // Kept as an oWidget*, since a void* has to be cast back to the exact type it came from;
    // xListBoxDestroyCB does so.
    XtVaSetValues(item, XmNuserData, static_cast<oWidget*>(list), nullptr);
    XtAddCallback(item, XmNdestroyCallback, xListBoxDestroyCB, static_cast<oWidget*>(list));
    return list;
}

} // namespace qv

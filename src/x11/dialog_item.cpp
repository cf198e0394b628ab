/*
 * Lets the program draw a dialog item itself. The first xGetDlgWidget for a rid puts a drawing
 * area inside the item's widget and keeps a port in the widget's user data, where later calls find
 * it. Redraws and clicks reach the port's native half, which passes them by rid through
 * xCallItemHandler to the handler in the resource record. The port lasts as long as the item's
 * widget, whose destroy callback ends both halves.
 */
#include "x11/dialog_item.h"

#include <optional>

#include <X11/Intrinsic.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Xm.h>

#include "base/assert_log.h"
#include "base/trampoline.h"
#include "framework/owned.h"
#include "framework/scoped_value.h"
#include "x11/colour_manager.h"
#include "x11/graphics.h"
#include "x11/input.h"
#include "x11/port_base.h"
#include "x11/resources.h"
#include "x11/x_helpers.h"

namespace qv {
namespace {

class InternalDlgWidgetPort final : public InternalWidgetPort {
public:
    explicit InternalDlgWidgetPort(oDlgWidget* owner)
        : InternalWidgetPort(owner) {
        kind |= iDLGWIDGET_PORT;
    }

    // The position is dropped because handlers take only a message; one that needs it can ask
    // getPointer, which answers where the pointer is by then, not where the press was.
    void click(int32_t /*x*/, int32_t /*y*/) override {
        xCallItemHandler(item()->itemRid, ItemHit);
    }

    void redraw() override {
        oDlgWidget* port = item();
        port->eraseZone(port->bounds);
        xCallItemHandler(port->itemRid, ItemDraw);
    }

private:
    [[nodiscard]] oDlgWidget* item() const { return static_cast<oDlgWidget*>(ownerWidget); }
};

// The port goes with the item's widget.
void xDlgWidgetDestroyCB(Widget /*widget*/, XtPointer client, XtPointer /*call*/) noexcept {
    // The callback was registered with an oWidget*, so the void* must go back to that type before
    // the downcast; a direct cast could give a wrong address.
    xTrampoline([client] { oDestroy(static_cast<oDlgWidget*>(static_cast<oWidget*>(client))); });
}

} // namespace

oDlgWidget::~oDlgWidget() {
    oDestroy(nativePort);
    nativePort = nullptr;
}

void oDlgWidget::getPointer(int32_t* x, int32_t* y) {
    auto* half = dynamic_cast<InternalWidgetPort*>(nativePort);
    Widget area = half != nullptr ? half->drawArea() : nullptr;
    // An area that is not realized has window 0 and cannot be queried. The outputs then keep the
    // caller's values, so set them beforehand.
    if (x == nullptr || y == nullptr || area == nullptr || XtWindow(area) == 0) {
        return;
    }
    if (const std::optional<PointerState> pointer = xPointerIn(area)) {
        *x = pointer->x;
        *y = pointer->y;
    }
}

namespace {
// Follows nesting: if the handler of item 5 opens a dialog whose item 9 is handled, this is 9
// during that call and 5 again after it.
int32_t handledItemRid = 0;
} // namespace

void xCallItemHandler(int32_t rid, int32_t message) {
    ResRecord* record = xResTableEntry(rid);
    if (record == nullptr || record->extra.handler == nullptr) {
        return;
    }
    // Handlers may open dialogs whose items are handled in turn.
    const ScopedValue<int32_t> handled(handledItemRid, rid);
    record->extra.handler(message);
}

int32_t xHandledItemRid() {
    return handledItemRid;
}

void xKeepItemGeometry(Widget item) {
    // The program's widgets inside fill the item exactly: no margins, and the item keeps its
    // size whatever its children ask for.
    XtVaSetValues(item, XmNtraversalOn, False, nullptr);
    if (XmIsDrawingArea(item)) {
        XtVaSetValues(item, XmNmarginWidth, 0, XmNmarginHeight, 0, XmNresizePolicy, XmRESIZE_NONE,
                      nullptr);
    }
}

Widget xFillingDrawArea(Widget item, const char* name, int32_t left, int32_t top, int32_t width,
                        int32_t height) {
    // Sides below 1 are raised to 1, since X refuses windows with a zero side.
    return XtVaCreateManagedWidget(
        name, xmDrawingAreaWidgetClass, item, XmNx, static_cast<Position>(left), XmNy,
        static_cast<Position>(top), XmNwidth, static_cast<Dimension>(std::max(width, 1)), XmNheight,
        static_cast<Dimension>(std::max(height, 1)), XmNmarginWidth, 0, XmNmarginHeight, 0,
        XmNtraversalOn, False, XmNbackground, xWhitePixel(), nullptr);
}

Widget xDialogItemWidget(int32_t rid, oWidget*& kept) {
    kept = nullptr;
    ResRecord* record = xResTableEntry(rid);
    auto* item = record != nullptr ? static_cast<Widget>(record->internal) : nullptr;
    if (item == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "form && *form");
        return nullptr;
    }
    XtPointer data = nullptr;
    XtVaGetValues(item, XmNuserData, &data, nullptr);
    kept = static_cast<oWidget*>(data);
    return item;
}

oDlgWidget* xGetDlgWidget(int32_t rid) {
    oWidget* kept = nullptr;
    Widget item = xDialogItemWidget(rid, kept);
    if (item == nullptr) {
        return nullptr;
    }
    // The cast gives null both for empty user data and for an object of another class; either way
    // a new port is made.
    if (auto* existing = dynamic_cast<oDlgWidget*>(kept)) {
        return existing;
    }
    Dimension width = 0;
    Dimension height = 0;
    // Read before the drawing area goes in, so port and area start from the same size: an item of
    // 120 by 40 gives both 120 by 40.
    XtVaGetValues(item, XmNwidth, &width, XmNheight, &height, nullptr);
    // The item's widget owns the port: its destroy callback ends it.
    auto* port = oMake<oDlgWidget>().release();
    port->itemRid = rid;
    port->initPort({0, 0, width, height});
    auto* half = oMake<InternalDlgWidgetPort>(port).release();
    port->nativePort = half;
    // Unmanaged until the area is in place, so the parent does not lay out a half-built item.
    XtUnmanageChild(item);
    xKeepItemGeometry(item);
    Widget area = xFillingDrawArea(item, "drawarea", 0, 0, width, height);
    (void)half->attachDrawArea(area);
    xRegisterItemCallbacks(half);
    XtManageChild(item);
    // Stored as oWidget*, the type xDialogItemWidget reads back.
    XtVaSetValues(item, XmNuserData, static_cast<oWidget*>(port), nullptr);
    XtAddCallback(item, XmNdestroyCallback, xDlgWidgetDestroyCB, static_cast<oWidget*>(port));
    return port;
}

} // namespace qv

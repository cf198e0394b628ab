#include "x11/dialog_placement.h"

#include <algorithm>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <Xm/Xm.h>

#include "base/trampoline.h"

namespace qv {
namespace {

// The parent's rectangle on the screen, or nothing when it is not shown.
bool shownRect(Widget parent, ScreenRect& rect) {
    if (parent == nullptr || !XtIsRealized(parent)) {
        return false;
    }
    Display* display = XtDisplay(parent);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, XtWindow(parent), &attributes) == 0 ||
        attributes.map_state != IsViewable || attributes.width <= 1 || attributes.height <= 1) {
        return false;
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, XtWindow(parent), attributes.root, 0, 0, &x, &y, &child);
    rect = {x, y, attributes.width, attributes.height};
    return true;
}

void centre(Widget dialog) {
    Widget shell = XtParent(dialog);
    if (shell == nullptr) {
        return;
    }
    Screen* screen = XtScreen(shell);
    const ScreenRect whole{0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
    ScreenRect parent = whole;
    if (!shownRect(XtParent(shell), parent)) {
        parent = whole;
    }
    // The shell takes the box's size only as it is mapped; the box has it already.
    Dimension width = 0;
    Dimension height = 0;
    XtVaGetValues(shell, XmNwidth, &width, XmNheight, &height, nullptr);
    Dimension boxWidth = 0;
    Dimension boxHeight = 0;
    XtVaGetValues(dialog, XmNwidth, &boxWidth, XmNheight, &boxHeight, nullptr);
    const ScreenRect placed =
        xCentredPlacement(parent, std::max(width, boxWidth), std::max(height, boxHeight), whole);
    XtVaSetValues(shell, XmNx, static_cast<Position>(placed.x), XmNy,
                  static_cast<Position>(placed.y), nullptr);
}

void xCentreDialogCB(Widget dialog, XtPointer /*client*/, XtPointer /*call*/) noexcept {
    xTrampoline([dialog] { centre(dialog); });
}

} // namespace

ScreenRect xCentredPlacement(const ScreenRect& parent, int32_t width, int32_t height,
                             const ScreenRect& screen) {
    ScreenRect placed{parent.x + (parent.width - width) / 2,
                      parent.y + (parent.height - height) / 2, width, height};
    placed.x = std::max(std::min(placed.x, screen.x + screen.width - width), screen.x);
    placed.y = std::max(std::min(placed.y, screen.y + screen.height - height), screen.y);
    return placed;
}

void xCentreWhenShown(Widget dialog) {
    if (dialog == nullptr) {
        return;
    }
    // The toolkit's own placement centres on the parent shell even when that is not shown,
    // which puts the dialog at the screen's corner.
    XtVaSetValues(dialog, XmNdefaultPosition, False, nullptr);
    XtRemoveCallback(dialog, XmNmapCallback, xCentreDialogCB, nullptr);
    XtAddCallback(dialog, XmNmapCallback, xCentreDialogCB, nullptr);
}

} // namespace qv

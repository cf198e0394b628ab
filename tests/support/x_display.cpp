#include "support/x_display.h"

#include <X11/Xlib.h>

#include "x11/colour_manager.h"
#include "x11/graphics.h"

namespace qv::test {

bool openTestDisplay() {
    if (xgGraph.xoDisplay != nullptr) {
        return true;
    }
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return false;
    }
    xgGraph.xoDisplay = d;
    xColourInit();
    xInitGraphics();
    return true;
}

} // namespace qv::test

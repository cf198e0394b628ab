/*
 * Opens the display the tests share, keeps it in xgGraph and initialises drawing on it once.
 */
#include "support/x_display.h"

#include <chrono>
#include <thread>

#include <X11/Xlib.h>

#include "x11/colour_manager.h"
#include "x11/graphics.h"

namespace qv::test {

Display* connectDisplay(const char* name) {
    constexpr int TRIES = 200;
    constexpr auto PAUSE = std::chrono::milliseconds(50);
    // 200 tries, each followed by 50 ms, make up the ten seconds.
    for (int i = 0; i < TRIES; ++i) {
        if (Display* d = XOpenDisplay(name); d != nullptr) {
            return d;
        }
        std::this_thread::sleep_for(PAUSE);
    }
    return nullptr;
}

bool openTestDisplay() {
    if (xgGraph.xoDisplay != nullptr) {
        return true;
    }
    Display* d = connectDisplay();
    if (d == nullptr) {
        return false;
    }
    // Stored before the two initialisers run, as neither is handed a display.
    xgGraph.xoDisplay = d;
    xColourInit();
    xInitGraphics();
    return true;
}

unsigned long nextRequestSerial() {
    return NextRequest(xgGraph.xoDisplay);
}

} // namespace qv::test

/*
 * Answers title, focus and key calls for a window whose frame is not its own, and picks the window
 * class from the creation flags.
 */
#include "x11/embedded_window.h"

#include "base/assert_log.h"

namespace qv {

void oEmbeddedWindow::focus() {
    xAssertFailed(__FILE__, __LINE__, "oEmbeddedWindow::focus");
}

void oEmbeddedWindow::setTitle(const char* /*title*/) {
    xAssertFailed(__FILE__, __LINE__, "oEmbeddedWindow::setTitle");
}

void oEmbeddedWindow::getTitle(std::string& out) {
    xAssertFailed(__FILE__, __LINE__, "oEmbeddedWindow::getTitle");
    // The caller gets an empty title, not whatever the string held before.
    out.clear();
}

bool oEmbeddedWindow::keyDown(int32_t keyCode) {
    (void)oWindow::keyDown(keyCode);
    // The base class's answer is dropped on purpose.
    return true;
}

bool oEmbeddedWindow::textInput(uint16_t character) {
    (void)oWindow::textInput(character);
    return true;
}

std::unique_ptr<oWindow> oNewWindowFor(uint8_t flags) {
    if ((flags & oEmbeddedWin) != 0) {
        return std::make_unique<oEmbeddedWindow>();
    }
    return std::make_unique<oWindow>();
}

} // namespace qv

#pragma once

// A window inside a window of the browser's (plug-in mode). Its title and focus belong to
// the browser, so those operations are not supported; keys typed into it never travel on
// to the browser.

#include <cstdint>
#include <memory>
#include <string>

#include "x11/window.h"

namespace qv {

class oEmbeddedWindow final : public oWindow {
public:
    oEmbeddedWindow() = default;
    ~oEmbeddedWindow() override = default;
    oEmbeddedWindow(const oEmbeddedWindow&) = delete;
    oEmbeddedWindow& operator=(const oEmbeddedWindow&) = delete;
    oEmbeddedWindow(oEmbeddedWindow&&) = delete;
    oEmbeddedWindow& operator=(oEmbeddedWindow&&) = delete;

    // Log their names and do nothing.
    void focus() override;
    void setTitle(const char* title) override;
    void getTitle(std::string& out) override;
    // The content's handling, then handled whatever it answered.
    bool keyDown(int32_t keyCode) override;
    bool textInput(uint16_t character) override;

    // The popup menu (rid) for right clicks its content leaves; 0 for none.
    int32_t contextMenu = 0;
};

// An embedded window for flags holding oEmbeddedWin, else an ordinary one.
[[nodiscard]] std::unique_ptr<oWindow> oNewWindowFor(uint8_t flags);

} // namespace qv

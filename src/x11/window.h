#pragma once

// Top-level windows: a window is a pane under the root pane whose content pane is one of its
// children. Its X half builds the shell and widgets, keeps the pending invalid region and
// turns it into an expose at idle time.

#include <cstdint>
#include <string>

#include "x11/pane.h"

namespace qv {

class InternalWindowPort;

// Open flags of windows.
// The window gets the main menu bar (not in a browser page).
// NOLINTBEGIN(readability-identifier-naming): the window flags keep their established names
constexpr uint8_t oMenuBarWin = 0x02;
// The floating palette: not counted as open, takes clicks while another window is front and
// passes typed keys to the front window. At most one exists.
constexpr uint8_t oFloaterWin = 0x08;
// The window lies inside a browser page.
constexpr uint8_t oEmbeddedWin = 0x10;
// The window has scroll bars.
constexpr uint8_t oScrollingWin = 0x40;
// NOLINTEND(readability-identifier-naming)

// A window opened without a zone.
constexpr int32_t DEFAULT_WINDOW_SIZE = 400;

class oWindow : public oEmbeddedPane {
public:
    oWindow() = default;
    // Closes and destroys the X half, lowers the open-window count by what open raised it,
    // then destroys the panes.
    ~oWindow() override;
    oWindow(const oWindow&) = delete;
    oWindow& operator=(const oWindow&) = delete;
    oWindow(oWindow&&) = delete;
    oWindow& operator=(oWindow&&) = delete;

    void windowReady() override;
    void focus() override;
    void getBounds(oZone* out) override;
    void setTitle(const char* title) override;
    void getTitle(std::string& out) override;
    void invalidate(const oZone* zone) override;
    bool intersectsZone(const oZone* zone) override;
    int32_t close() override;
    bool keyDown(int32_t keyCode) override;
    bool textInput(uint16_t character) override;
    void activate() override;
    void deactivate() override;
    void blinkCaret() override;
    bool idle() override;

    // Builds the window at `zone` on the screen ({0, 0, 400, 400} when null).
    virtual void open(const char* title, const oZone* zone, uint8_t flags);

    // The X half; null (logged as "iwp") when the window has none.
    [[nodiscard]] InternalWindowPort* port();
    [[nodiscard]] bool isFloater() const { return (openFlags & oFloaterWin) != 0; }

    // Blinks the caret of `window` once the tick count has reached the next blink time.
    static void tickCaret(oWindow* window);

    oPane* content = nullptr;
    // The window's menu record when it has a menu bar.
    void* menuBar = nullptr;
    uint8_t openFlags = 0;
    // Until windowReady, the window ignores clicks, keys, scroll bars and redraws.
    uint8_t ready = 0;

private:
    // Whether open raised _openWindowCount, so that destruction lowers exactly that.
    bool counted = false;
    // The window is shown only at windowReady (opened while _showWindowsWhenReady was set).
    bool hiddenUntilReady = false;
};

// Windows opened while this is set are shown only once ready (windowReady): until then their
// place and size may still change unseen, and they are mapped and drawn once.
extern bool _showWindowsWhenReady;

// The active window; null when none.
extern oWindow* _frontWindow;
// Windows open and counted (floating windows are not).
extern int32_t _openWindowCount;
// Tick count at which the next caret blink may run.
extern int32_t _nextBlinkTime;

} // namespace qv

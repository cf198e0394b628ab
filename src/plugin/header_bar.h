#pragma once

// The thin bar along the top of an embedded notebook view: the program's mark at the left,
// a closing picture at the right and, between them, four coloured buttons for the input-math
// keyboard, the help page, the file page and the language choice.

#include <cstdint>

#include "plugin/header_bar_layout.h"
#include "x11/pane.h"

namespace qv {

// The height the view gives up for the bar.
constexpr int32_t HEADER_BAR_HEIGHT = 12;

class HeaderBar final : public oEmbeddedPane {
public:
    HeaderBar() = default;
    ~HeaderBar() override = default;
    HeaderBar(const HeaderBar&) = delete;
    HeaderBar& operator=(const HeaderBar&) = delete;
    HeaderBar(HeaderBar&&) = delete;
    HeaderBar& operator=(HeaderBar&&) = delete;

    // Lies over `zone` of `window`, for the view `view`; it follows the window's width.
    void attachTo(oPane* window, oPane* view, const oZone& zone);

    // Keys go elsewhere.
    bool keyDown(int32_t /*keyCode*/) override { return false; }
    bool textInput(uint16_t /*character*/) override { return false; }
    // The arrow over the whole bar.
    CursorAnswer adjustCursor(oPoint /*point*/) override { return {0, 0, bounds}; }
    void click(oPoint point) override;
    void rightClick(oPoint /*point*/) override {}
    void redraw() override;
    void embeddedPanePrint() override;

    oPane* owner = nullptr;
};

// Draws the bar into its own port.
void HeaderBarDraw(HeaderBar& bar);

// Runs what a release inside target `index` does (a button's index or HEADER_BAR_PICTURE):
// the keyboard page (with a selection; alert 66377 without), the help page, the file page,
// the language choice, or the page that tells where to download the program.
void HeaderBarAction(int32_t index);

} // namespace qv

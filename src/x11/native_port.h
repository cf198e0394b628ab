#pragma once

// The graph port that draws with Xlib, base of windows, panes, list boxes, dialog items,
// off-screen pictures and picture recorders.

#include <cstdint>
#include <string_view>

#include "framework/forward.h"
#include "framework/graph_port.h"

namespace qv {

// TODO(fc): only the operations that need no X call are implemented yet; the X drawing
// primitives (text, lines, areas, pictures, image resources and the GC clip) arrive with
// the X port layer, and until then they log their check and draw nothing.
class oNativePort : public oGraphPort {
public:
    oNativePort() = default;
    // The X half belongs to the subclass that made it and is not destroyed here.
    ~oNativePort() override = default;
    oNativePort(const oNativePort&) = delete;
    oNativePort& operator=(const oNativePort&) = delete;
    oNativePort(oNativePort&&) = delete;
    oNativePort& operator=(oNativePort&&) = delete;

    // Native ports need no bracket around drawing.
    void unsetPort() override {}
    void setPort() override {}
    void drawRotatedString(std::string_view text, int32_t font, int32_t x, int32_t y,
                           int32_t angle) override;
    void drawAsianString(std::string_view text, int32_t font, int32_t x, int32_t y) override;
    void eraseZone(const oZone& zone) override;
    // The GC takes the colours at the next drawing operation.
    void setColors(const oColor* fore, const oColor* back) override;
};

} // namespace qv

/*
 * Renders an item tree in dependent steps: layout against a temporary measuring port, a picture
 * sized from the resulting box, then an erase to the background and the drawing itself.
 */
#include "editor/expr_pixmap.h"

#include "base/assert_log.h"
#include "editor/expr.h"
#include "editor/layout.h"
#include "framework/measure_port.h"
#include "framework/pixel_format.h"
#include "framework/scoped_value.h"
#include "framework/zone.h"
#include "x11/pixmap.h"

namespace qv {

std::unique_ptr<oPixMap> xExprToPixMap(eExpr& item, oColor background, bool clearBackground) {
    const DrawStateSaver saved;
    {
        const std::unique_ptr<oMeasurePort> port = oNewMeasurePort(RESOLUTION_POINTS, false);
        eInvalidateTree(item);
        eLayoutIn(item, *port, 0, 0, 0, 0);
    }
    // Must follow the layout, since the box takes its width and height from the item.
    const oZone box{0, 0, item.boxWidth(), item.boxHeight(), 0, 0};
    std::unique_ptr<oPixMap> picture = xNewPixMap(box, RESOLUTION_POINTS, OCC_DISPLAY);
    if (picture == nullptr) {
        QV_CHECK(false, "pict");
        return nullptr;
    }
    if (clearBackground) {
        // The colour was passed by value, so the caller's alpha stays as it was.
        background.alpha = 0;
    }
    picture->setColors(nullptr, &background);
    picture->eraseZone(picture->bounds);
    {
        // The flag is set for this draw only.
        const ScopedValue drawing(_drawingIntoPicture, true);
        drawAt(item, *picture, 0, 0, 0, 0, 0, 0);
    }
    return picture;
}

} // namespace qv

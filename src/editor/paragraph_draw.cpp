// Drawing of a paragraph: through a picture of it kept until the paragraph changes, so a
// notebook redraws an unchanged comment with one copy, and directly where no such picture
// can serve (pictures of expressions, printing, ports other than the screen's).

#include <cstdint>
#include <memory>

#include "editor/layout.h"
#include "editor/paragraph.h"
#include "editor/ruler.h"
#include "framework/graph_port.h"
#include "framework/scoped_value.h"
#include "x11/graphics.h"
#include "x11/native_port.h"
#include "x11/pixmap.h"

namespace qv {

namespace {

// Set while a paragraph draws into its picture: paragraphs inside it draw into the same.
bool drawingIntoParagraphPicture = false;
// Larger paragraphs draw directly rather than hold a picture of this many pixels or more.
constexpr int64_t PICTURE_PIXEL_LIMIT = int64_t{1} << 20;

void drawDirectly(eDxString& paragraph) {
    paragraph.eString::draw();
    if (eDrawOption(OPTION_RULER) && paragraph.rulerInherited == 0) {
        eDrawRuler(paragraph, _drawRect);
    }
}

// Whether the pane is a screen window or picture at screen resolution, where a screen
// picture of the paragraph can be copied.
bool screenPane() {
    if (_editPort == nullptr || _drawingIntoPicture || drawingIntoParagraphPicture ||
        isPrinter(*_editPort) || _editPort->resolution != _screenResolution) {
        return false;
    }
    return dynamic_cast<oNativePort*>(_editPort) != nullptr;
}

bool sameDrawing(const eDxString::CachedDrawing& a, const eDxString::CachedDrawing& b) {
    return a.fore == b.fore && a.back == b.back && a.options == b.options &&
           a.resolution == b.resolution;
}

} // namespace

void eDxString::draw() {
    const int64_t width = _drawRect.right - _drawRect.left;
    const int64_t height = _drawRect.bottom - _drawRect.top;
    if (!screenPane() || width * height >= PICTURE_PIXEL_LIMIT) {
        drawDirectly(*this);
        return;
    }
    const CachedDrawing now{_editPort->foreColor, _editPort->backColor, _drawOptions,
                            _editPort->resolution};
    if (cachedPicture != nullptr &&
        (cachedPicture->isPurged() || !sameDrawing(cachedFor, now) ||
         cachedPicture->bounds.width() != width || cachedPicture->bounds.height() != height)) {
        cachedPicture.reset();
    }
    if (cachedPicture == nullptr) {
        const oZone box{_drawRect.left, _drawRect.top, _drawRect.right, _drawRect.bottom, 0, 0};
        std::unique_ptr<oPixMap> picture = oNewScreenPixMap(box);
        if (picture == nullptr) {
            drawDirectly(*this);
            return;
        }
        picture->setColors(&now.fore, &now.back);
        picture->eraseZone(picture->bounds);
        {
            const ScopedValue intoPicture(drawingIntoParagraphPicture, true);
            const ScopedValue<oGraphPort*> port(_editPort, picture.get());
            drawDirectly(*this);
        }
        cachedPicture = std::move(picture);
        cachedFor = now;
    }
    _editPort->restorePix(_drawRect.left, _drawRect.top, *cachedPicture);
}

} // namespace qv

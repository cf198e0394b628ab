// Image resources: their sizes, and monochrome images as pixmaps.

#include <deque>

#include <X11/Xlib.h>

#include "base/assert_log.h"
#include "framework/colour.h"
#include "framework/graph_port.h"
#include "x11/graphics.h"
#include "x11/resources.h"
#include "x11/resources_internal.h"

namespace qv {
namespace {

// The pixmaps made so far; records point into this store, which never moves its elements.
std::deque<MonoImage>& monoImages() {
    static std::deque<MonoImage> images;
    return images;
}

} // namespace

bool xResImageSize(int32_t rid, int32_t& width, int32_t& height) {
    const int32_t type = extractType(rid);
    if (type != RT_MImage && type != RT_CImage) {
        xAssertFailed("xresmgr", 0, "image size: bad res image type");
        return false;
    }
    const ResRecord* record = xResTableEntry(rid);
    if (record == nullptr || record->type != type || record->extra.image == nullptr) {
        return false;
    }
    width = record->extra.image->width;
    height = record->extra.image->height;
    return true;
}

const MonoImage* xGetMonoImagePixmap(int32_t rid, unsigned long foreground,
                                     unsigned long background, unsigned long drawable,
                                     int32_t depth) {
    if (extractType(rid) != RT_MImage) {
        xAssertFailed("xresmgr", 0, "extractType(rid) == RT_MImage");
        return nullptr;
    }
    ResRecord* record = xResTableEntry(rid);
    // The pixmap belongs to the display the ports draw on; the bits are compiled in, so no
    // interface file need be open.
    auto* display =
        xgGraph.xoDisplay != nullptr ? xgGraph.xoDisplay : static_cast<Display*>(xResDisplay());
    if (record == nullptr || display == nullptr || record->extra.image == nullptr ||
        record->extra.image->bits == nullptr) {
        xAssertFailed("xresmgr", 0, "image_res");
        return nullptr;
    }
    auto* image = static_cast<MonoImage*>(record->internal);
    if (image != nullptr && image->foreground == foreground && image->background == background) {
        return image;
    }
    if (image == nullptr) {
        image = &monoImages().emplace_back();
        record->internal = image;
    } else {
        XFreePixmap(display, image->pixmap);
    }
    const ImageInfo& info = *record->extra.image;
    // The bits are X bitmap data: rows padded to whole bytes, first pixel in the low bit.
    image->pixmap = XCreatePixmapFromBitmapData(
        display, drawable, reinterpret_cast<char*>(const_cast<unsigned char*>(info.bits)),
        info.width, info.height, foreground, background, static_cast<unsigned int>(depth));
    image->foreground = foreground;
    image->background = background;
    return image;
}

void xDrawImageRes(oGraphPort& port, int32_t rid) {
    port.drawImage(rid, port.bounds, &DEFAULT_FORE_COLOR, &DEFAULT_BACK_COLOR,
                   TransferMode::TM_COPY);
}

} // namespace qv

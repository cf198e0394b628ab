/*
 * Makes graph ports that draw into off-screen pictures, draws pictures into other ports, and
 * carries pictures to and from records and X bitmap files. A port from xNewPictPort draws through
 * the X half of the picture it owns, until takePicture hands out a copy and lets the original go.
 * Writing a record redraws the picture into an RGB copy and encodes that as PNG; reading one fills
 * an RGB picture row by row and then converts it to the wanted format. Both borrow the pixels with
 * getPixels and give them back with setPixels.
 */
#include "x11/picture_port.h"

#include <cstring>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "base/error_stack.h"
#include "framework/picture_record.h"
#include "framework/pixel_format.h"
#include "framework/png_codec.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

// Together these give dpi / 4.5 rounded to the nearest whole number: 300 dpi becomes (600 + 4) / 9
// = 67, and 72 dpi becomes 148 / 9 = 16.
constexpr int32_t DPI_FACTOR = 2;
constexpr int32_t DPI_ROUNDING = 4;
constexpr int32_t DPI_DIVISOR = 9;
constexpr int32_t EDGE_ROUNDING = 8;
constexpr int32_t RECORD_RESOLUTION = 16;

// Multiplies before dividing, so that the fraction is dropped only once: at a screen resolution of
// 16, edge 10 at resolution 67 gives (670 + 8) / 16 = 42.
int32_t convertEdge(int32_t edge, int32_t resolution) {
    return (resolution * edge + EDGE_ROUNDING) / _screenResolution;
}

std::vector<uint8_t> encodePicture(oPixMap& picture) {
    const oZone zone{0, 0, picture.width, picture.height, 0, 0};
    std::unique_ptr<oPixMap> rgb = xNewPixMap(zone, picture.resolution, OCC_RGB_ROWS);
    // A new picture may get a kept pixmap that still holds another picture's pixels, so it is
    // cleared before the drawing.
    rgb->eraseZone(zone);
    xDrawPixMap(picture, *rgb, 0, 0);
    PixelRows rows = rgb->getPixels();
    if (rows.data == nullptr) {
        xThrowError(oPNGError);
    }
    std::vector<uint8_t> png =
        oPNGEncode(rows.data, picture.width, picture.height, rows.rowBytes, "", PngAlpha::RGB);
    (void)rgb->setPixels(std::move(rows), /*apply=*/false);
    return png;
}

} // namespace

// The port draws straight into the picture through this shared half, so the picture must not be
// null.
oPictPort::oPictPort(std::unique_ptr<oPixMap> picture)
    : pixmap(std::move(picture)) {
    nativePort = &pixmap->half();
}

// The picture goes first; the port shares its X half.
oPictPort::~oPictPort() {
    nativePort = nullptr;
    pixmap.reset();
}

// Works once: the copy is made while the picture still exists, and afterwards pixmap is null, so
// neither picture() nor a second call may follow.
std::unique_ptr<oPixMap> oPictPort::takePicture() {
    std::unique_ptr<oPixMap> copy = pixmap->duplicateAs(oDisplayPixelFormat() | OCC_DISPLAY);
    nativePort = nullptr;
    pixmap.reset();
    return copy;
}

std::unique_ptr<oPictPort> xNewPictPort(const oZone& zone, uint32_t format, int32_t dpi) {
    int32_t resolution = _screenResolution;
    oZone bounds = zone;
    if (dpi != 0) {
        resolution = (dpi * DPI_FACTOR + DPI_ROUNDING) / DPI_DIVISOR;
        bounds = {convertEdge(zone.left, resolution),
                  convertEdge(zone.top, resolution),
                  convertEdge(zone.right, resolution),
                  convertEdge(zone.bottom, resolution),
                  0,
                  0};
    }
    auto port = std::make_unique<oPictPort>(xNewPixMap(bounds, resolution, format));
    oPixMap& picture = port->picture();
    port->resolution = resolution;
    port->scale = dpi != 0 ? oScaleForResolution(resolution) : _screenScale;
    port->usePSMetrics = false;
    port->bounds = bounds;
    port->clip = bounds;
    port->width = picture.width;
    port->height = picture.height;
    // The caller draws in the zone's coordinates; the picture's origin moves the zone's corner to
    // pixel 0,0.
    port->originX = picture.originX;
    port->originY = picture.originY;
    return port;
}

void xDrawPixMap(oPixMap& picture, oGraphPort& port, int32_t x, int32_t y) {
    if (port.scale == 1) {
        port.restorePix(x, y, picture);
        return;
    }
    // The ratio enlarges the size but not the corner: with e = 4 a picture 100 wide covers 400
    // units from its own left edge, before the shift by x and y.
    const int32_t e = port.resolution / RESOLUTION_POINTS;
    oZone zone{picture.bounds.left,
               picture.bounds.top,
               picture.bounds.left + e * picture.bounds.width(),
               picture.bounds.top + e * picture.bounds.height(),
               0,
               0};
    oZoneOffset(zone, x, y);
    port.restoreStretch(zone, picture, STRETCH_BILINEAR);
}

PixMapInfo xGetPixMapInfo(oPixMap& picture) {
    return {picture.width, picture.height, 0, picture.resolution, picture.colorCap};
}

// Taking the pointer by value is what frees the picture: the parameter is destroyed with the call.
void xDisposePixMap(std::unique_ptr<oPixMap> /*picture*/) {
}

// The file is written from a one-bit copy with dark pixels set: the picture's own pixmap
// has the screen's depth, whose lowest plane would give white as the set bit.
void xWriteBitmapFile(const char* path, oPixMap& picture) {
    Display* d = xgGraph.xoDisplay;
    if (d == nullptr || picture.width <= 0 || picture.height <= 0) {
        return;
    }
    // One bit a pixel, the lowest bit leftmost, rows padded to whole bytes: the layout
    // XCreateBitmapFromData expects.
    std::vector<uint8_t> bits = picture.bitmapBits();
    const Pixmap bitmap = XCreateBitmapFromData(
        d, xgGraph.rootWindow, reinterpret_cast<const char*>(bits.data()),
        static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height));
    if (bitmap == 0) {
        return;
    }
    (void)XWriteBitmapFile(d, path, bitmap, static_cast<unsigned>(picture.width),
                           static_cast<unsigned>(picture.height), -1, -1);
    XFreePixmap(d, bitmap);
}

void xWritePictureExtra(oOStream& /*out*/, const char* /*name*/, oPixMap& /*picture*/) {
}

void xPNGWriteHook() {
}

void xPNGReadHook() {
}

void oWritePixMapRecord(oOStream& out, std::string_view separator, oPixMap& picture,
                        bool withData) {
    std::vector<uint8_t> png;
    if (withData) {
        try {
            ErrorFrame frame;
            png = encodePicture(picture);
        } catch (const QvError&) {
            // A picture that cannot be encoded is written without its data.
            png.clear();
        }
    }
    oWritePictureRecord(out, separator, picture.width, picture.height, png);
}

std::unique_ptr<oPixMap> oReadPixMapRecord(oIStream& in) {
    PictureRecord record = oReadPictureRecord(in);
    if (xgGraph.xoDisplay == nullptr) {
        // No picture can be made without a display.
        xThrowError(oBadEncodingError);
    }
    const oZone zone{0, 0, record.width, record.height, record.height, record.height};
    std::unique_ptr<oPixMap> picture = xNewPixMap(zone, RECORD_RESOLUTION, OCC_RGB_ROWS);
    PixelRows rows = picture->getPixels();
    if (rows.data == nullptr) {
        xThrowError(oBadEncodingError);
    }
    // The record's rows are packed without padding, while the picture's rows may be longer, so
    // each row is copied by itself.
    const size_t rowBytes = static_cast<size_t>(record.width) * RGB_BYTES;
    for (int32_t y = 0; y < record.height; ++y) {
        std::memcpy(rows.data + static_cast<size_t>(y) * rows.rowBytes,
                    record.pixels.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
    }
    (void)picture->setPixels(std::move(rows), /*apply=*/true);
    // The conditional takes in the whole | expression: a monochrome record gives format 0, any
    // other the display's format.
    return picture->duplicateAs(record.monochrome ? 0 : OCC_DISPLAY | oDisplayPixelFormat());
}

} // namespace qv

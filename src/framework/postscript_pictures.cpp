// Pictures and image resources on the PostScript port: each picture becomes hexadecimal
// image data, one line per pixel row, drawn with imagemask (monochrome, in the fore colour)
// or colorimage over the zone filled with the back colour.

#include <optional>
#include <string>

#include "base/abort_poll.h"
#include "base/assert_log.h"
#include "framework/postscript_port.h"
#include "framework/stream.h"

namespace qv {
namespace {

constexpr int32_t HEX_PER_COLOUR_PIXEL = 6;
constexpr int32_t PIXELS_PER_BYTE = 8;
constexpr int32_t HEX_PER_BYTE = 2;

// Counts hex digits, not bytes. Monochrome rows are padded to whole bytes: 10 pixels give (10 + 7)
// / 8 = 2 bytes, so 4 digits, while 10 colour pixels give 60.
int32_t rowLength(const PSPictureData& picture) {
    return picture.colour ? picture.width * HEX_PER_COLOUR_PIXEL
                          : (picture.width + PIXELS_PER_BYTE - 1) / PIXELS_PER_BYTE * HEX_PER_BYTE;
}

} // namespace

void oPostScriptPort::putPixMap(const oZone& zone, const PSPictureData& picture, const oColor* fore,
                                const oColor* back) {
    oOStream& s = *stream;
    paintZone(zone, back);
    const bool colour = picture.colour;
    if (!colour) {
        // imagemask paints with the current colour, so the fore colour is set after the background
        // fill; colorimage carries its own colours.
        setColor(fore);
    }
    const std::string& rows = picture.hexRows;
    const int32_t pw = picture.width;
    const int32_t ph = picture.height;
    s.printfLine("%ld %ld", static_cast<long>(pw), static_cast<long>(ph));
    s.puts(colour ? "8 " : "true ");
    // Maps pixel columns and rows onto the zone, then inverts the result because the image
    // operators expect a matrix from user space to image space. With a zone 100 wide at left 50
    // and 200 pixels across, column 200 lands at 200 * 100 / 200 + 50 = 150. When flipY is set,
    // the negative row scale makes rows run downwards from height - top.
    s.printfLine("[%ld %ld div 0 0 %ld %ld div %ld %ld] 6 array invertmatrix",
                 static_cast<long>(zone.width()), static_cast<long>(pw),
                 static_cast<long>(zone.height()), static_cast<long>(flipY ? -ph : ph),
                 static_cast<long>(zone.left),
                 static_cast<long>(flipY ? height - zone.top : zone.top));
    // Opens a procedure holding one hex string; PostScript ignores white space inside it, so the
    // line breaks between rows are harmless.
    s.putLine("{<");
    const auto length = static_cast<size_t>(rowLength(picture));
    for (int32_t row = 0; row < ph; ++row) {
        const size_t at = static_cast<size_t>(row) * length;
        // A row that hexRows does not fully cover becomes an empty line instead of a read past the
        // end.
        if (at + length <= rows.size()) {
            s.write(rows.data() + at, length);
        }
        s.putLine("");
        // Polling after each row lets an interrupt take effect before a large picture is
        // completely written.
        xCheckAbort();
    }
    s.puts(">} ");
    s.putLine(colour ? " false 3 colorimage" : " imagemask");
}

void oPostScriptPort::savePix(int32_t /*x*/, int32_t /*y*/, oPixMap& /*picture*/) {
    xAssertFailed(__FILE__, __LINE__, "oPostScriptPort::savePix");
}

// The picture's own bounds are shifted, not replaced: bounds starting at -4 drawn at x = 10 begin
// at 6.
void oPostScriptPort::restorePix(int32_t x, int32_t y, oPixMap& picture) {
    const PSPictureData data = seam<PSResourceProvider>().pictureData(picture);
    oZone zone = data.bounds;
    oZoneOffset(zone, x, y);
    putPixMap(zone, data, &foreColor, &backColor);
}

void oPostScriptPort::restoreStretch(const oZone& zone, oPixMap& picture, int32_t /*quality*/) {
    putPixMap(zone, seam<PSResourceProvider>().pictureData(picture), &foreColor, &backColor);
}

// Unlike restorePix, this ignores the picture's bounds and sizes the zone from its pixel count: at
// scale 2, a width of 20 from x = 10 ends at 50.
void oPostScriptPort::restoreColorize(int32_t x, int32_t y, oPixMap& picture, const oColor* fore,
                                      const oColor* back) {
    const PSPictureData data = seam<PSResourceProvider>().pictureData(picture);
    const oZone zone{x, y, x + scale * data.width, y + scale * data.height, 0, 0};
    putPixMap(zone, data, fore, back);
}

void oPostScriptPort::putImage(int32_t rid, const oZone& zone, const oColor* fore,
                               const oColor* back, const char* check) {
    QV_CHECK(rid != 0, check);
    const std::optional<PSPictureData> image =
        seam<PSResourceProvider>().imageData(rid, resolution);
    // When no image is found nothing is drawn, not even the background, since putPixMap does that
    // fill.
    if (image) {
        putPixMap(zone, *image, fore, back);
    }
}

// The transfer mode has no effect on the output here.
void oPostScriptPort::drawImage(int32_t rid, const oZone& zone, const oColor* fore,
                                const oColor* back, TransferMode /*mode*/) {
    putImage(rid, zone, fore, back, "PS::drawImage");
}

void oPostScriptPort::stretchImage(int32_t rid, const oZone& zone) {
    putImage(rid, zone, &foreColor, &backColor, "oPostScriptPort::stretchImage");
}

} // namespace qv

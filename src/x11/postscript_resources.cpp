// The PostScript port's fonts and pictures from the X half: the font table's PostScript
// fonts, and the pixels of off-screen pictures and image resources as image data.

#include <memory>
#include <optional>

#include "framework/memory_stream.h"
#include "framework/pixel_format.h"
#include "framework/postscript_port.h"
#include "x11/pixmap.h"
#include "x11/ps_fonts.h"
#include "x11/resources.h"

namespace qv {
namespace {

constexpr int32_t RES_TYPE_SHIFT = 16;

class XPSResources final : public PSResourceProvider {
public:
    bool fontSpec(int32_t font, PSFontSpec& out) override { return xPSFontName(font, out); }

    PSPictureData pictureData(oPixMap& picture) override {
        PSPictureData data;
        data.bounds = picture.bounds;
        data.width = picture.width;
        data.height = picture.height;
        data.colour = picture.colorCap != 0;
        oOMemoryStream hex(0);
        picture.writeHexData(hex);
        data.hexRows = hex.takeData();
        return data;
    }

    std::optional<PSPictureData> imageData(int32_t rid, int32_t resolution) override {
        int32_t w = 0;
        int32_t h = 0;
        if (!xResImageSize(rid, w, h)) {
            return std::nullopt;
        }
        // Monochrome images print as masks in the fore colour, whatever their id.
        const bool mono = (rid >> RES_TYPE_SHIFT) == RT_MImage;
        std::unique_ptr<oPixMap> picture =
            xNewPixMap(oZone{0, 0, w, h, 0, 0}, resolution, mono ? 0U : OCC_DISPLAY | OCC_COLOR);
        picture->drawImage(rid, picture->bounds, &DEFAULT_FORE_COLOR, &DEFAULT_BACK_COLOR,
                           TransferMode::TM_COPY);
        return pictureData(*picture);
    }
};

} // namespace

PSResourceProvider& SeamDefault<PSResourceProvider>::instance() {
    static XPSResources provider;
    return provider;
}

} // namespace qv

#pragma once

// Picture ports: graph ports whose drawing lands in a new off-screen picture, optionally at
// another resolution than the screen, and the small services the rest of the program calls
// on pictures.

#include <cstdint>
#include <memory>
#include <string_view>

#include "x11/native_port.h"

namespace qv {

class oIStream;
class oOStream;

// A native port that records output elsewhere; its four extra operations do nothing here.
class oOutputPort : public oNativePort {
public:
    oOutputPort() = default;
    ~oOutputPort() override = default;
    oOutputPort(const oOutputPort&) = delete;
    oOutputPort& operator=(const oOutputPort&) = delete;
    oOutputPort(oOutputPort&&) = delete;
    oOutputPort& operator=(oOutputPort&&) = delete;

    virtual bool beginOutput() { return false; }
    virtual void endOutput() {}
    virtual void pauseOutput() {}
    virtual void resumeOutput() {}
};

class oPictPort : public oOutputPort {
public:
    explicit oPictPort(std::unique_ptr<oPixMap> picture);
    ~oPictPort() override;
    oPictPort(const oPictPort&) = delete;
    oPictPort& operator=(const oPictPort&) = delete;
    oPictPort(oPictPort&&) = delete;
    oPictPort& operator=(oPictPort&&) = delete;

    // Hands out a copy of the picture in the display's format; the port keeps nothing.
    [[nodiscard]] virtual std::unique_ptr<oPixMap> takePicture();
    [[nodiscard]] oPixMap& picture() { return *pixmap; }

private:
    std::unique_ptr<oPixMap> pixmap;
};

// A picture port over the zone. dpi 0: screen resolution and the zone as bounds. Otherwise
// resolution (dpi x 2 + 4) / 9 and the zone's edges converted from the screen resolution.
[[nodiscard]] std::unique_ptr<oPictPort> xNewPictPort(const oZone& zone, uint32_t format,
                                                      int32_t dpi);
// Draws the picture at the port's resolution: as it is at scale 1, stretched otherwise.
void xDrawPixMap(oPixMap& picture, oGraphPort& port, int32_t x, int32_t y);
struct PixMapInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t reserved = 0;
    int32_t resolution = 0;
    uint32_t format = 0;
};
[[nodiscard]] PixMapInfo xGetPixMapInfo(oPixMap& picture);
void xDisposePixMap(std::unique_ptr<oPixMap> picture);
// Writes the picture as an X bitmap file; the X library's result is not reported.
void xWriteBitmapFile(const char* path, oPixMap& picture);
[[nodiscard]] inline bool xSkipPictureDraw() {
    return false;
}
// Called before a picture record is written when extras are asked for; nothing to add.
void xWritePictureExtra(oOStream& out, const char* name, oPixMap& picture);
void xPNGWriteHook();
void xPNGReadHook();

// Writes a picture record of the picture, with its PNG data when `withData` (a picture
// that cannot be encoded is written without it).
void oWritePixMapRecord(oOStream& out, std::string_view separator, oPixMap& picture, bool withData);
// Reads a picture record into a new picture in the display's format. Throws
// oBadEncodingError or oPNGError.
[[nodiscard]] std::unique_ptr<oPixMap> oReadPixMapRecord(oIStream& in);

} // namespace qv

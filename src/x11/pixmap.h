#pragma once

// Off-screen pictures. An oPixMap is a graph port whose pixels live in an X server pixmap,
// a client-side image or both, each made only when needed. A pixmap is used without waiting
// for the server's answer; when the server refuses it (out of memory), the picture counts as
// purged (its content is lost) and its pixmap is made again when next used, this time waiting
// for the answer; when that fails too, the picture draws into a 1x1 rescue pixmap and stays
// blank, and the program goes on.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "x11/native_port.h"
#include "x11/port_base.h"

struct _XImage; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv {

class oOStream;

// Bytes of the monochrome picture text: six pixels per character, 32 + the dark bits.
constexpr int32_t BITMAP_TEXT_PIXELS = 6;
constexpr int32_t BITMAP_TEXT_OFFSET = 32;
// Pixel format of the RGB rows exchanged with PNG: red, green, blue in bytes 0, 1, 2.
constexpr uint32_t OCC_RGB_ROWS = 0x118;

class InternalPixmapPort : public InternalPortBase {
public:
    // A new half of the size in `format` (OCC_DISPLAY stands for the display's format; 0 for
    // monochrome), for the screen of `context` (the root window when 0).
    InternalPixmapPort(int32_t width, int32_t height, uint32_t format, unsigned long context);
    // A copy of an existing drawable, or of the zone of it.
    InternalPixmapPort(unsigned long drawable, const oZone* zone);
    ~InternalPixmapPort() override;
    InternalPixmapPort(const InternalPixmapPort&) = delete;
    InternalPixmapPort& operator=(const InternalPixmapPort&) = delete;
    InternalPixmapPort(InternalPixmapPort&&) = delete;
    InternalPixmapPort& operator=(InternalPixmapPort&&) = delete;

    // The pixmap, made on first use and filled from the image when one exists.
    unsigned long getDrawable() override;
    // The client-side image: kept, fetched from the pixmap or made blank. Drawing into the
    // pixmap after a fetch makes the next call fetch again.
    _XImage* getImage();
    // A pixmap of at least the half's size for the caller to keep (its size is noted), or the
    // shared rescue pixmap when none can be made.
    [[nodiscard]] unsigned long createServerPixmap() const;
    unsigned long makePurgeable();
    // Purged, or its pixels lost to a pixmap the server refused.
    [[nodiscard]] bool isPurged() const;
    bool restoreFromImage();
    bool ensureRestored();
    void freePixmap();
    void freeImage();
    // A picture holding a copy of this half's pixels at the given resolution.
    [[nodiscard]] std::unique_ptr<oPixMap> makePixMap(int32_t resolution);
    // Scales this half's pixels to fill `destination`.
    void scaleInto(InternalPixmapPort& destination, int32_t quality);

    [[nodiscard]] int32_t getWidth() const { return width; }
    [[nodiscard]] int32_t getHeight() const { return height; }
    [[nodiscard]] uint32_t getColorCap() const { return colorCap; }
    [[nodiscard]] bool holdsRescuePixmap() const;

private:
    void makeGC();
    // Lets go of a pixmap the server refused; its pixels are lost unless the image holds them.
    void dropRefusedPixmap();
    // A zeroed image of the half's size for the caller to keep; null (logged) without a
    // display.
    [[nodiscard]] _XImage* newBlankImage() const;

    unsigned long contextDrawable = 0;
    unsigned long pixmap = 0;
    _XImage* image = nullptr;
    uint32_t colorCap = 0;
    bool purgeable = false;
    bool purged = false;
    // The pixels went with a refused pixmap.
    bool lost = false;
    // A pixmap the pixels were made through (a scaling's copy): refused, it took them along.
    unsigned long borrowed = 0;
    // The pixmap may differ from the image: the image must be fetched again.
    bool imageStale = false;
    int32_t width = 0;
    int32_t height = 0;
    // The server pixmap's own size: a kept pixmap may be larger than the picture.
    mutable unsigned serverWidth = 0;
    mutable unsigned serverHeight = 0;
};

// Pixel rows of a picture handed out by getPixels and handed back to setPixels.
struct PixelRows {
    uint8_t* data = nullptr;
    size_t rowBytes = 0;
    std::vector<uint8_t> converted; // the rows when they are a converted copy
};

class oPixMap : public oNativePort {
public:
    oPixMap(std::unique_ptr<InternalPixmapPort> half, uint32_t format);
    ~oPixMap() override;
    oPixMap(const oPixMap&) = delete;
    oPixMap& operator=(const oPixMap&) = delete;
    oPixMap(oPixMap&&) = delete;
    oPixMap& operator=(oPixMap&&) = delete;

    bool containsRect(int32_t x, int32_t y, oSize size) override;

    // The monochrome picture text of the pixels (no terminator).
    virtual std::string getBitmapText();
    // Sets the picture from monochrome picture text: set bits black on white.
    virtual void setBitmapText(std::string_view text);
    // The pixels in this picture's colour format: the image memory itself when the half
    // has that format, else a converted copy. Hand them back to setPixels once.
    virtual PixelRows getPixels();
    // With apply, the pixels become the picture's content.
    virtual int32_t setPixels(PixelRows rows, bool apply);
    virtual bool isPurged();
    virtual bool ensureRestored();
    virtual unsigned long makePurgeable();

    // The pixels as X bitmap data: rows padded to whole bytes, the first pixel in the low
    // bit, dark pixels set.
    [[nodiscard]] std::vector<uint8_t> bitmapBits();
    // The hexadecimal image data of PostScript: six digits per colour pixel, or eight
    // monochrome pixels per byte with dark as 1; rows end on a byte.
    void writeHexData(oOStream& out);
    [[nodiscard]] std::unique_ptr<oPixMap> duplicate();
    [[nodiscard]] std::unique_ptr<oPixMap> duplicateAs(uint32_t format);
    // Not available on X pictures: logged, 0.
    int32_t getPixel(int32_t x, int32_t y);
    int32_t setPixel(int32_t x, int32_t y, int32_t value);

    [[nodiscard]] InternalPixmapPort& half() { return *pixmapHalf; }
    // The RGB colour of one pixel, read from the picture's image.
    [[nodiscard]] oColor colourAt(int32_t x, int32_t y);

    // The pixel format asked for; it may keep OCC_DISPLAY next to the display's bits.
    uint32_t colorCap = 0;

private:
    std::unique_ptr<InternalPixmapPort> pixmapHalf;
};

// A new picture of the zone (its bounds, origin at -left, -top) at a resolution in `format`
// (OCC_DISPLAY or-ed in for the display's format; without OCC_COLOR monochrome).
[[nodiscard]] std::unique_ptr<oPixMap> xNewPixMap(const oZone& zone, int32_t resolution,
                                                  uint32_t format);
// A picture of the zone at the screen resolution in the display's format; null when the
// server cannot make it.
[[nodiscard]] std::unique_ptr<oPixMap> oNewScreenPixMap(const oZone& zone);

} // namespace qv

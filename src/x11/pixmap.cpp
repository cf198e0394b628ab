/*
 * Holds an off-screen picture in up to two places, a server pixmap for drawing and a client-side
 * XImage for reading pixels, and tracks which of them is current. getDrawable makes the pixmap
 * when it is missing, fills it from the image and marks the image stale; getImage fetches the
 * pixels back when they are stale; setPixels drops the pixmap so that the image counts. Pixmaps
 * that are let go pass through one shared list of spares, and the server may refuse a new one
 * after it is already in use, which the port finds out on a later call. oPixMap wraps such a port
 * and converts between screen pixels and the picture's own format.
 */
#include "x11/pixmap.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "framework/pixel_format.h"
#include "framework/scoped_value.h"
#include "framework/stream.h"
#include "x11/alert.h"
#include "x11/colour_manager.h"
#include "x11/graphics.h"
#include "x11/pixmap_refusals.h"
#include "x11/x_errors.h"

namespace qv {
namespace {

constexpr int32_t DARK_BELOW = 128;
constexpr int32_t BITS_PER_BYTE = 8;
constexpr uint8_t TOP_BIT = 0x80;

// A single 1x1 pixmap shared by the ports that are empty or were refused a pixmap. It must never
// be kept as a spare, freed or copied into on behalf of one port, which is why holdsRescuePixmap
// is asked so often below.
Pixmap rescuePixmap = 0;

// Server pixmaps of pictures that went away, kept for the next ones: a row being typed into gets
// a new picture on every key, and a kept pixmap spares the server a new allocation each time.
// A kept pixmap serves any picture it is large enough for and not much larger than; a new one is
// made a step larger than asked, so that a picture grown by a character still fits. Only the
// picture's own size is ever drawn or copied, so the rest of a larger pixmap is never seen.
struct SparePixmap {
    // The size is the server's, which may be larger than that of the picture that used the pixmap
    // last.
    Pixmap pixmap = 0;
    unsigned width = 0;
    unsigned height = 0;
};
constexpr size_t SPARE_PIXMAPS = 8;
// Set while a picture is made whose pixmap other programs see whole (a copy handed to the
// clipboard): its pixmap is made of the picture's own size, not taken from the kept ones.
bool _exactPixmaps = false;
constexpr unsigned WIDTH_STEP = 64;
constexpr unsigned HEIGHT_STEP = 16;
// Kept in trivially destroyed storage: pictures that go away while the program exits (held
// by other static objects) may still be kept.
struct SpareList {
    // Only the first `count` entries are valid, the oldest first.
    std::array<SparePixmap, SPARE_PIXMAPS> items{};
    size_t count = 0;
};
SpareList _spares;

// Gives the next multiple of step, leaving exact multiples alone: 100 by 64 gives 163 / 64 * 64 =
// 128, and 64 stays 64.
unsigned roundedUp(unsigned size, unsigned step) {
    return (size + step - 1) / step * step;
}

// A kept pixmap of at least width x height and at most a step larger each way, the last kept
// first.
std::optional<SparePixmap> takeSpare(unsigned width, unsigned height) {
    // Counting down tests the index before lowering it, so the unsigned value is not used after
    // passing 0. Entries behind i have been looked at already, so closing a gap at i skips none.
    for (size_t i = _spares.count; i-- > 0;) {
        const SparePixmap s = _spares.items[i];
        if (xPixmapRefused(s.pixmap)) {
            // Its refusal came after it was kept: it never existed.
            xForgetRefusedPixmap(s.pixmap);
            std::copy(_spares.items.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      _spares.items.begin() + static_cast<std::ptrdiff_t>(_spares.count),
                      _spares.items.begin() + static_cast<std::ptrdiff_t>(i));
            --_spares.count;
            continue;
        }
        // A picture of 100x20 accepts pixmaps from 100x20 up to 164x36. The upper limit keeps a
        // small picture from holding a large pixmap.
        if (s.width >= width && s.height >= height && s.width <= width + WIDTH_STEP &&
            s.height <= height + HEIGHT_STEP) {
            // The entry leaves the list before it is returned, so that a pixmap never belongs to
            // two pictures.
            std::copy(_spares.items.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      _spares.items.begin() + static_cast<std::ptrdiff_t>(_spares.count),
                      _spares.items.begin() + static_cast<std::ptrdiff_t>(i));
            --_spares.count;
            return s;
        }
    }
    return std::nullopt;
}

// Takes the pixmap over from its picture. When the list is full the oldest entry is freed on the
// server and the others move down, which keeps the order that takeSpare relies on.
void keepSpare(const SparePixmap& spare) {
    if (_spares.count == SPARE_PIXMAPS) {
        XFreePixmap(xDisplay(), _spares.items[0].pixmap);
        std::copy(_spares.items.begin() + 1, _spares.items.end(), _spares.items.begin());
        --_spares.count;
    }
    _spares.items[_spares.count++] = spare;
}

// Pixmaps and blank images here are all made with this depth, because XCopyArea and XPutImage need
// both sides to have the same one.
int rootDepth() {
    return DefaultDepth(xDisplay(), DefaultScreen(xDisplay()));
}

Pixmap theRescuePixmap() {
    if (rescuePixmap == 0) {
        rescuePixmap =
            XCreatePixmap(xDisplay(), xgGraph.rootWindow, 1, 1, static_cast<unsigned>(rootDepth()));
    } else {
        xAssertFailed(__FILE__, __LINE__, "!__rescuePixmap");
    }
    return rescuePixmap;
}

// Looks before it asks, since theRescuePixmap asserts when the pixmap has already been made.
Pixmap rescue() {
    return rescuePixmap != 0 ? rescuePixmap : theRescuePixmap();
}

// A new server pixmap. It is used at once, without waiting for the server's answer; a refusal
// comes later (see pixmap_refusals.h). While pixmaps are scarce the answer is awaited: 0 when
// the server refuses.
Pixmap newServerPixmap(Drawable context, unsigned width, unsigned height) {
    Display* display = xDisplay();
    const auto depth = static_cast<unsigned>(rootDepth());
    if (!xPixmapsScarce()) {
        // The serial has to be read before the request is made: it is the number XCreatePixmap is
        // about to get, and it ties a later error to this pixmap.
        const unsigned long serial = NextRequest(display);
        const Pixmap made = XCreatePixmap(display, context, width, height, depth);
        xNotePixmapRequest(serial, made);
        return made;
    }
    Pixmap made = 0;
    int32_t error = 0;
    {
        // The trap covers the creation and the sync that waits for its outcome, so a refusal is
        // seen here as an error code.
        XErrorTrap trap;
        made = XCreatePixmap(display, context, width, height, depth);
        error = trap.sync();
    }
    if (error != 0) {
        return 0;
    }
    // One success ends the scarcity, and the next pixmaps are made without waiting again.
    xSetPixmapsScarce(false);
    return made;
}

// The one test of black against white for the text, hex and bitmap forms: a grey of 127 is dark,
// 128 is not.
bool isDark(uint32_t pixel) {
    return xGreyOfPixel(pixel) < DARK_BELOW;
}

// Writes a pixel value of `format` as its bytes, lowest first.
void storePixel(uint8_t* at, uint32_t value, uint32_t format) {
    const int32_t bytes = oBitsPerPixel(format) / BITS_PER_BYTE;
    // At 24 bits the value 0x123456 is stored as 56 34 12, whatever the byte order of the machine.
    for (int32_t i = 0; i < bytes; ++i) {
        at[i] = static_cast<uint8_t>(value >> (BITS_PER_BYTE * i));
    }
}

// The inverse of storePixel: the bytes 56 34 12 give 0x123456 again. Each byte is widened before
// the shift, so the high ones are not lost.
uint32_t loadPixel(const uint8_t* at, uint32_t format) {
    const int32_t bytes = oBitsPerPixel(format) / BITS_PER_BYTE;
    uint32_t value = 0;
    for (int32_t i = 0; i < bytes; ++i) {
        value |= static_cast<uint32_t>(at[i]) << (BITS_PER_BYTE * i);
    }
    return value;
}

// A screen pixel gives only red, green and blue; the alpha is that of the default foreground
// colour.
oColor colourOfPixel(uint32_t pixel) {
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    xRGBForPixel(pixel, &r, &g, &b);
    return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
            DEFAULT_FORE_COLOR.alpha};
}

// Nearest-neighbour scaling with error terms, so that every destination pixel is written.
// The terms start at half the destination size reduced modulo the source size: the same
// start when shrinking, and when enlarging it keeps the count of emitted pixels at exactly
// the destination size (half the destination size itself would emit extra pixels past the
// end of each row and of the picture).
void scaleRow(XImage* src, int sy, int sw, std::vector<unsigned long>& row) {
    const auto dw = static_cast<int>(row.size());
    int dx = 0;
    // Enlarging 2 pixels to 5 starts at 2 % 2 = 0. The first source pixel raises the term to 5 and
    // is written twice, leaving 1; the second raises it to 6 and is written three times, leaving
    // 0. That makes 5 in all. sw must not be 0.
    int error = (dw / 2) % sw;
    for (int sx = 0; sx < sw; ++sx) {
        error += dw;
        while (error >= sw && dx < dw) {
            row[static_cast<size_t>(dx++)] = XGetPixel(src, sx, sy);
            error -= sw;
        }
    }
}

// Applies the scheme of scaleRow to whole rows, so a source row that yields no destination row is
// never read. sh must not be 0; scaleInto turns empty pictures away first.
void softwareScale(XImage* src, int sw, int sh, XImage* dst, int dw, int dh) {
    std::vector<unsigned long> row(static_cast<size_t>(std::max(dw, 0)));
    int dy = 0;
    int rowError = (dh / 2) % sh;
    for (int sy = 0; sy < sh; ++sy) {
        rowError += dh;
        bool made = false;
        // Further rows from the same source row are copies of the scaled one.
        while (rowError >= sh && dy < dh) {
            if (!made) {
                scaleRow(src, sy, sw, row);
                made = true;
            }
            for (int x = 0; x < dw; ++x) {
                XPutPixel(dst, x, dy, row[static_cast<size_t>(x)]);
            }
            ++dy;
            rowError -= sh;
        }
    }
}

// Scales with the Render extension: a scaling transform on the source, a bilinear or fast
// filter and a Src composite. False when Render cannot do it here.
bool xRenderScale(Drawable src, int sw, int sh, Drawable dst, int dw, int dh, int32_t quality) {
    // Render's transforms take 16.16 fixed-point numbers, in which 65536 stands for 1.
    constexpr double FIXED_ONE = 65536.0;
    Display* d = xDisplay();
    // The default visual's format fits both drawables because the pixmaps have the default
    // screen's depth.
    XRenderPictFormat* format = XRenderFindVisualFormat(d, DefaultVisual(d, DefaultScreen(d)));
    if (format == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "xrVisFormat");
        return false;
    }
    XRenderPictureAttributes attributes{};
    const Picture from = XRenderCreatePicture(d, src, format, 0, &attributes);
    const Picture to = XRenderCreatePicture(d, dst, format, 0, &attributes);
    if (from == 0 || to == 0) {
        xAssertFailed(__FILE__, __LINE__, "xrSrcPic != None && xrDstPic != None");
        if (from != 0) {
            XRenderFreePicture(d, from);
        }
        if (to != 0) {
            XRenderFreePicture(d, to);
        }
        return false;
    }
    XTransform transform{};
    // The matrix leads from destination to source coordinates, so the ratio is source over
    // destination: enlarging 100 to 200 gives 0.5, stored as 32768.
    transform.matrix[0][0] = static_cast<XFixed>(static_cast<double>(sw) / dw * FIXED_ONE);
    transform.matrix[1][1] = static_cast<XFixed>(static_cast<double>(sh) / dh * FIXED_ONE);
    transform.matrix[2][2] = static_cast<XFixed>(FIXED_ONE);
    XRenderSetPictureTransform(d, from, &transform);
    XRenderSetPictureFilter(d, from, quality == STRETCH_BILINEAR ? FilterBilinear : FilterFast,
                            nullptr, 0);
    XRenderComposite(d, PictOpSrc, from, 0, to, 0, 0, 0, 0, 0, 0, static_cast<unsigned>(dw),
                     static_cast<unsigned>(dh));
    // Only the Render handles are freed; the drawables stay with the caller.
    XRenderFreePicture(d, from);
    XRenderFreePicture(d, to);
    return true;
}

} // namespace

// ------------------------------------------------------------------ InternalPixmapPort

InternalPixmapPort::InternalPixmapPort(int32_t width, int32_t height, uint32_t format,
                                       unsigned long context)
    : contextDrawable(context != 0 ? context : xgGraph.rootWindow)
    , width(std::max(width, 0))
    , height(std::max(height, 0)) {
    // No pixmap is requested here. The first getDrawable does that, so a picture that is only read
    // or measured costs the server none.
    kind |= iPIXMAP_PORT;
    if (contextDrawable == 0) {
        xAssertFailed(__FILE__, __LINE__, "contextDrawable");
    }
    // A display format becomes 0 on a one-bit screen; any other format is taken as given.
    if ((format & OCC_DISPLAY) != 0) {
        colorCap = _rootDepth < 2 ? 0 : oDisplayPixelFormat();
    } else {
        colorCap = format;
    }
    makeGC();
}

InternalPixmapPort::InternalPixmapPort(unsigned long drawable, const oZone* zone)
    : contextDrawable(drawable) {
    kind |= iPIXMAP_PORT;
    // The GC has to exist before the copy at the end, which uses it.
    makeGC();
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned w = 0;
    unsigned h = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (drawable == 0 ||
        XGetGeometry(xDisplay(), drawable, &root, &x, &y, &w, &h, &border, &depth) == 0) {
        xAssertFailed(__FILE__, __LINE__, "contextDrawable");
        return;
    }
    colorCap = depth < 2 ? 0 : oDisplayPixelFormat();
    int32_t fromX = 0;
    int32_t fromY = 0;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    // Without a zone the whole drawable is copied; with one, only its rectangle, whose corner
    // lands on pixel 0,0. A zone with negative extent counts as empty.
    if (zone != nullptr) {
        width = std::max(zone->width(), 0);
        height = std::max(zone->height(), 0);
        fromX = zone->left;
        fromY = zone->top;
    }
    pixmap = createServerPixmap();
    // The rescue pixmap is shared and 1x1, so nothing is copied into it.
    if (pixmap != rescuePixmap) {
        XCopyArea(xDisplay(), drawable, pixmap, gc, fromX, fromY, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), 0, 0);
    }
}

InternalPixmapPort::~InternalPixmapPort() {
    freePixmap();
    freeImage();
}

void InternalPixmapPort::makeGC() {
    if (xDisplay() == nullptr || xgGraph.rootWindow == 0) {
        xAssertFailed(__FILE__, __LINE__, "gc");
        return;
    }
    // A GC made for the root window works with every drawable of the same screen and depth, so it
    // can be made before the pixmap and outlast several of them.
    gc = XCreateGC(xDisplay(), xgGraph.rootWindow, 0, nullptr);
    // Copies between pixmaps must not queue GraphicsExpose events nobody reads.
    XSetGraphicsExposures(xDisplay(), gc, False);
    applyCachedColours();
}

// The test against 0 matters: before the rescue pixmap is made both values are 0, and a port
// without a pixmap would seem to hold it.
bool InternalPixmapPort::holdsRescuePixmap() const {
    return pixmap != 0 && pixmap == rescuePixmap;
}

// Picks the pixmap in a fixed order: the rescue pixmap for an empty picture, an exact new one when
// other programs will see it, a spare that fits, and last a new one rounded up, so 100x20 is
// requested as 128x32. serverWidth and serverHeight record the size really held, which freePixmap
// needs later. The contents are not cleared.
unsigned long InternalPixmapPort::createServerPixmap() const {
    if (width == 0 || height == 0) {
        return rescue();
    }
    const auto w = static_cast<unsigned>(width);
    const auto h = static_cast<unsigned>(height);
    if (_exactPixmaps) {
        serverWidth = w;
        serverHeight = h;
    } else if (const std::optional<SparePixmap> spare = takeSpare(w, h)) {
        serverWidth = spare->width;
        serverHeight = spare->height;
        return spare->pixmap;
    } else {
        serverWidth = roundedUp(w, WIDTH_STEP);
        serverHeight = roundedUp(h, HEIGHT_STEP);
    }
    const Pixmap made = newServerPixmap(contextDrawable, serverWidth, serverHeight);
    // 0 comes back only while pixmaps are scarce and the server has just refused. The user is
    // told, and the shared rescue pixmap lets the drawing go on without a picture behind it.
    if (made != 0) {
        return made;
    }
    xErrorAlert(xOutOfServerMemoryError);
    xAssertFailed(__FILE__, __LINE__, "out of pixmap memory?");
    return rescue();
}

unsigned long InternalPixmapPort::getDrawable() {
    if (xDisplay() == nullptr) {
        return 0;
    }
    if (purged) {
        xAssertFailed(__FILE__, __LINE__, "!purged");
    }
    // Must come before the test for 0: it is what clears the id of a refused pixmap, so that a new
    // one is made below.
    dropRefusedPixmap();
    if (pixmap == 0) {
        pixmap = createServerPixmap();
        // The image is the only copy of the pixels when the pixmap has been dropped, as after
        // setPixels, so it is sent to the new one.
        if (image != nullptr && !holdsRescuePixmap()) {
            XPutImage(xDisplay(), pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
        }
    }
    if (pixmap == 0) {
        xAssertFailed(__FILE__, __LINE__, "pixmap");
    }
    // Whoever asks for the drawable may draw into it.
    imageStale = image != nullptr;
    return pixmap;
}

XImage* InternalPixmapPort::newBlankImage() const {
    if (xDisplay() == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "x_image");
        return nullptr;
    }
    const int screen = DefaultScreen(xDisplay());
    // An empty picture still gets a 1x1 image. Its pixel memory is attached separately below, once
    // the row length is known.
    XImage* blank = XCreateImage(xDisplay(), DefaultVisual(xDisplay(), screen),
                                 static_cast<unsigned>(rootDepth()), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(std::max(width, 1)),
                                 static_cast<unsigned>(std::max(height, 1)), X_BITMAP_PAD, 0);
    if (blank == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "x_image");
        return nullptr;
    }
    // The memory comes from calloc because XDestroyImage releases it along with the image. The
    // zero fill makes each pixel value 0.
    blank->data = static_cast<char*>(std::calloc(static_cast<size_t>(blank->bytes_per_line),
                                                 static_cast<size_t>(blank->height)));
    if (blank->data == nullptr) {
        XDestroyImage(blank);
        xThrowError(oOutOfMemoryError);
    }
    return blank;
}

// Returns the cached image while it is current; otherwise the pixels are fetched from the server,
// which costs a round trip. The port keeps ownership, and the pointer is good only until the image
// is next freed or fetched again. It can be null, so callers have to test it.
XImage* InternalPixmapPort::getImage() {
    if (image != nullptr && !imageStale) {
        return image;
    }
    freeImage();
    // Only the picture's own size is fetched, not the margin of a larger pixmap. With no pixmap,
    // or just the shared one, there is nothing to read and a blank image takes its place.
    if (pixmap != 0 && !holdsRescuePixmap()) {
        image = XGetImage(xDisplay(), pixmap, 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), AllPlanes, ZPixmap);
    } else {
        image = newBlankImage();
    }
    imageStale = false;
    return image;
}

// Finds out late that the server never made the pixmap. With a current image the loss is repaired
// by the next getDrawable; without one the pixels are gone, and `lost` makes isPurged report it.
void InternalPixmapPort::dropRefusedPixmap() {
    if (!xPixmapRefused(pixmap) || holdsRescuePixmap()) {
        return;
    }
    xForgetRefusedPixmap(pixmap);
    pixmap = 0;
    // A current image still holds the pixels: the pixmap is made again from it.
    if (image == nullptr || imageStale) {
        lost = true;
        freeImage();
        imageStale = false;
    }
}

// True when the pixels can't be relied on: purged, lost already, refused but not yet noticed by
// dropRefusedPixmap, or scaled from a temporary copy that was itself refused.
bool InternalPixmapPort::isPurged() const {
    return purged || lost || (xPixmapRefused(pixmap) && !holdsRescuePixmap()) ||
           xPixmapRefused(borrowed);
}

// The flag is set only for a pixmap of the port's own, but the id is returned in either case and
// may be 0 or the shared one.
unsigned long InternalPixmapPort::makePurgeable() {
    if (pixmap != 0 && !holdsRescuePixmap()) {
        purgeable = true;
    }
    return pixmap;
}

// Needs a purged port that has an image and no pixmap. When no real pixmap can be had, purged
// stays set and the result is false.
bool InternalPixmapPort::restoreFromImage() {
    if (!purged || image == nullptr || pixmap != 0) {
        xAssertFailed(__FILE__, __LINE__,
                      !purged ? "purged" : (image == nullptr ? "image" : "!pixmap"));
        return false;
    }
    pixmap = createServerPixmap();
    if (pixmap == 0 || holdsRescuePixmap()) {
        return false;
    }
    XPutImage(xDisplay(), pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    purged = false;
    return true;
}

// A port that was not purged has nothing to restore and counts as a success.
bool InternalPixmapPort::ensureRestored() {
    return purged ? restoreFromImage() : true;
}

// Lets the pixmap go in one of three ways: a refused one is only forgotten, since the server holds
// nothing under its id; a real one goes to the spares with its server size; the rescue pixmap is
// left alone for the others.
void InternalPixmapPort::freePixmap() {
    if (xPixmapRefused(pixmap) && !holdsRescuePixmap()) {
        xForgetRefusedPixmap(pixmap);
    } else if (pixmap != 0 && !holdsRescuePixmap() && xDisplay() != nullptr) {
        keepSpare({pixmap, serverWidth, serverHeight});
    }
    pixmap = 0;
}

// XDestroyImage frees the pixel memory too, including rows that getPixels handed out from it.
void InternalPixmapPort::freeImage() {
    if (image != nullptr) {
        XDestroyImage(image);
        image = nullptr;
    }
}

std::unique_ptr<oPixMap> InternalPixmapPort::makePixMap(int32_t resolution) {
    // The pixmap may be larger than the picture: the copy takes the picture's size.
    const oZone own{0, 0, width, height, 0, 0};
    // getDrawable brings the pixmap up to date from the image first, so the copy made on the
    // server shows the latest pixels.
    auto copy = std::make_unique<InternalPixmapPort>(getDrawable(), &own);
    const uint32_t format = colorCap;
    auto picture = std::make_unique<oPixMap>(std::move(copy), format);
    picture->bounds = {0, 0, width, height, 0, 0};
    picture->clip = picture->bounds;
    picture->width = width;
    picture->height = height;
    picture->resolution = resolution;
    picture->scale = std::max(1, oScaleForResolution(resolution));
    return picture;
}

void InternalPixmapPort::scaleInto(InternalPixmapPort& destination, int32_t quality) {
    // Empty sizes must stop here: the scaling below divides by them.
    if (destination.width == 0 || destination.height == 0 || width == 0 || height == 0) {
        return;
    }
    if (_useXrender != 0) {
        // The filter reads past the picture's edge, where a kept pixmap larger than the
        // picture holds old ink: the scaling reads a copy of the picture's own size then.
        const Drawable whole = getDrawable();
        Pixmap exact = 0;
        // A 100x20 picture in a 128x32 pixmap is copied to a 100x20 one first. If that pixmap
        // can't be had, the scaling reads the larger one directly.
        if (!holdsRescuePixmap() && (serverWidth != static_cast<unsigned>(width) ||
                                     serverHeight != static_cast<unsigned>(height))) {
            exact =
                newServerPixmap(whole, static_cast<unsigned>(width), static_cast<unsigned>(height));
            if (exact != 0) {
                XCopyArea(xDisplay(), whole, exact, gc, 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, 0);
                // Should the server refuse the copy, the scaled pixels are lost with it.
                destination.borrowed = exact;
            }
        }
        const bool scaled =
            xRenderScale(exact != 0 ? exact : whole, width, height, destination.getDrawable(),
                         destination.width, destination.height, quality);
        // Freeing at once is fine, because the server carries out requests in order and the
        // composite comes before this one.
        if (exact != 0) {
            XFreePixmap(xDisplay(), exact);
        }
        if (scaled) {
            return;
        }
    }
    // The fallback scales on the client: both images are brought up to date, the destination's is
    // written, and it is sent to the pixmap if there is one. Otherwise the next getDrawable sends
    // it.
    XImage* src = getImage();
    XImage* dst = destination.getImage();
    if (src == nullptr || dst == nullptr) {
        return;
    }
    softwareScale(src, width, height, dst, destination.width, destination.height);
    if (destination.pixmap != 0 && !destination.holdsRescuePixmap()) {
        XPutImage(xDisplay(), destination.pixmap, destination.gc, dst, 0, 0, 0, 0,
                  static_cast<unsigned>(destination.width),
                  static_cast<unsigned>(destination.height));
    }
    // Image and pixmap now agree, or only the image exists, so it is not to be fetched again.
    destination.imageStale = false;
}

// ------------------------------------------------------------------ oPixMap

oPixMap::oPixMap(std::unique_ptr<InternalPixmapPort> half, uint32_t format)
    : colorCap(format)
    , pixmapHalf(std::move(half)) {
    // nativePort is a plain pointer to the half that pixmapHalf owns, so both have to change
    // together.
    nativePort = pixmapHalf.get();
    usePSMetrics = false;
}

oPixMap::~oPixMap() = default;

// The right and bottom edges are exclusive limits, so a rectangle may end exactly on them: with
// bounds from 0 to 100, x = 90 fits a width of 10 but not 11.
bool oPixMap::containsRect(int32_t x, int32_t y, oSize size) {
    return x >= bounds.left && x + size.width <= bounds.right && y >= bounds.top &&
           y + size.height <= bounds.bottom;
}

// x and y count pixels from the picture's corner, not in its bounds. A point outside, or a missing
// image, gives a default colour.
oColor oPixMap::colourAt(int32_t x, int32_t y) {
    XImage* image = pixmapHalf->getImage();
    if (image == nullptr || x < 0 || y < 0 || x >= pixmapHalf->getWidth() ||
        y >= pixmapHalf->getHeight()) {
        return {};
    }
    return colourOfPixel(static_cast<uint32_t>(XGetPixel(image, x, y)));
}

std::string oPixMap::getBitmapText() {
    XImage* image = pixmapHalf->getImage();
    if (image == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "image");
        return {};
    }
    const int32_t w = pixmapHalf->getWidth();
    // Counted in 64 bits, so that a large width times height does not overflow.
    const int64_t pixels = int64_t{w} * pixmapHalf->getHeight();
    std::string text(static_cast<size_t>((pixels + BITMAP_TEXT_PIXELS - 1) / BITMAP_TEXT_PIXELS),
                     static_cast<char>(BITMAP_TEXT_OFFSET));
    // Pixels are numbered straight through the picture with no padding at row ends. Pixel i sets
    // bit i % BITMAP_TEXT_PIXELS, the first being the lowest, so a character whose pixels 0 and 2
    // are dark is the offset plus 5. With a width of 0 the loop does not run, and i % w is never
    // reached.
    for (int64_t i = 0; i < pixels; ++i) {
        const auto x = static_cast<int>(i % w);
        const auto y = static_cast<int>(i / w);
        if (isDark(static_cast<uint32_t>(XGetPixel(image, x, y)))) {
            char& c = text[static_cast<size_t>(i / BITMAP_TEXT_PIXELS)];
            c = static_cast<char>(static_cast<unsigned char>(c) + (1U << (i % BITMAP_TEXT_PIXELS)));
        }
    }
    return text;
}

void oPixMap::setBitmapText(std::string_view text) {
    InternalPixmapPort& h = *pixmapHalf;
    const unsigned long drawable = h.getDrawable();
    // Copy mode makes the fill and the points replace what is there, whatever function was set
    // before.
    h.setFunction(X_FUNCTION_COPY);
    XSetForeground(xDisplay(), h.gc, xWhitePixel());
    XFillRectangle(xDisplay(), drawable, h.gc, 0, 0, static_cast<unsigned>(h.getWidth()),
                   static_cast<unsigned>(h.getHeight()));
    XSetForeground(xDisplay(), h.gc, xBlackPixel());
    const int32_t w = h.getWidth();
    std::vector<XPoint> points;
    for (int32_t y = 0; y < h.getHeight(); ++y) {
        // Points are gathered per row, which needs at most one drawing call a row instead of one a
        // pixel.
        points.clear();
        for (int32_t x = 0; x < w; ++x) {
            const int64_t i = int64_t{y} * w + x;
            const auto at = static_cast<size_t>(i / BITMAP_TEXT_PIXELS);
            // Missing characters read as white.
            const int32_t bits =
                at < text.size() ? static_cast<unsigned char>(text[at]) - BITMAP_TEXT_OFFSET : 0;
            if (((bits >> (i % BITMAP_TEXT_PIXELS)) & 1) != 0) {
                points.push_back({static_cast<short>(x), static_cast<short>(y)});
            }
        }
        if (!points.empty()) {
            XDrawPoints(xDisplay(), drawable, h.gc, points.data(), static_cast<int>(points.size()),
                        CoordModeOrigin);
        }
    }
    // The foreground was changed behind the port's back, so the GC gets the port's own colour
    // again.
    XSetForeground(xDisplay(), h.gc, h.forePixel);
}

PixelRows oPixMap::getPixels() {
    PixelRows rows;
    if (!occIsColor(colorCap)) {
        xAssertFailed(__FILE__, __LINE__, "occIsColor(colorCap)");
        return rows;
    }
    XImage* image = pixmapHalf->getImage();
    if (image == nullptr) {
        return rows;
    }
    const int32_t w = pixmapHalf->getWidth();
    const int32_t h = pixmapHalf->getHeight();
    // When the formats agree the caller gets the image's own memory: writing there changes the
    // picture directly. No drawing may come between this and setPixels, since it marks the image
    // stale and the next getImage frees that memory.
    if (oSameFormat(pixmapHalf->getColorCap(), colorCap) &&
        oBitsPerPixel(colorCap) == image->bits_per_pixel) {
        rows.data = reinterpret_cast<uint8_t*>(image->data);
        rows.rowBytes = static_cast<size_t>(image->bytes_per_line);
        return rows;
    }
    const auto bytes = static_cast<size_t>(oBitsPerPixel(colorCap) / BITS_PER_BYTE);
    // Rounds the row up to whole bytes: 10 pixels of 24 bits take (240 + 7) / 8 = 30.
    rows.rowBytes = (static_cast<size_t>(oBitsPerPixel(colorCap)) * static_cast<size_t>(w) +
                     BITS_PER_BYTE - 1) /
                    BITS_PER_BYTE;
    rows.converted.assign(rows.rowBytes * static_cast<size_t>(h), 0);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = rows.converted.data() + static_cast<size_t>(y) * rows.rowBytes;
        for (int32_t x = 0; x < w; ++x) {
            const oColor c = colourOfPixel(static_cast<uint32_t>(XGetPixel(image, x, y)));
            storePixel(out + static_cast<size_t>(x) * bytes, oRGBAToPixel(c, colorCap), colorCap);
        }
    }
    // data points into the vector's own storage. Moving the PixelRows keeps that storage, which is
    // why setPixels is handed its rows with std::move.
    rows.data = rows.converted.data();
    return rows;
}

int32_t oPixMap::setPixels(PixelRows rows, bool apply) {
    if (!occIsColor(colorCap)) {
        xAssertFailed(__FILE__, __LINE__, "occIsColor(colorCap)");
        return 0;
    }
    // Without apply, converted rows are just discarded; changes made directly in the image's
    // memory have already happened.
    if (!apply || rows.data == nullptr) {
        return 0;
    }
    XImage* image = pixmapHalf->getImage();
    if (image == nullptr) {
        return 0;
    }
    // Only converted rows need writing back. An empty vector means the caller worked in the image
    // itself.
    if (!rows.converted.empty()) {
        const auto bytes = static_cast<size_t>(oBitsPerPixel(colorCap) / BITS_PER_BYTE);
        for (int32_t y = 0; y < pixmapHalf->getHeight(); ++y) {
            const uint8_t* in = rows.converted.data() + static_cast<size_t>(y) * rows.rowBytes;
            for (int32_t x = 0; x < pixmapHalf->getWidth(); ++x) {
                oColor c;
                oPixelToRGBA(c, loadPixel(in + static_cast<size_t>(x) * bytes, colorCap), colorCap);
                XPutPixel(image, x, y, xPixelForRGB(c.red, c.green, c.blue));
            }
        }
    }
    // The image is now the truth: the pixmap is made again from it on the next drawing.
    pixmapHalf->freePixmap();
    return 0;
}

bool oPixMap::isPurged() {
    return pixmapHalf->isPurged();
}

bool oPixMap::ensureRestored() {
    return pixmapHalf->ensureRestored();
}

unsigned long oPixMap::makePurgeable() {
    return pixmapHalf->makePurgeable();
}

void oPixMap::writeHexData(oOStream& out) {
    XImage* image = pixmapHalf->getImage();
    if (image == nullptr) {
        xAssertFailed(__FILE__, __LINE__, "image");
        return;
    }
    const int32_t w = pixmapHalf->getWidth();
    for (int32_t y = 0; y < pixmapHalf->getHeight(); ++y) {
        // Colour pictures give six hex digits a pixel. With format 0 eight pixels share a byte,
        // the leftmost in the top bit, so a row of 10 with pixels 0 and 9 dark gives 8040.
        if (colorCap != 0) {
            for (int32_t x = 0; x < w; ++x) {
                const oColor c = colourOfPixel(static_cast<uint32_t>(XGetPixel(image, x, y)));
                out.printf("%02x%02x%02x", c.red, c.green, c.blue);
            }
            continue;
        }
        uint8_t byte = 0;
        for (int32_t x = 0; x < w; ++x) {
            if (isDark(static_cast<uint32_t>(XGetPixel(image, x, y)))) {
                byte |= static_cast<uint8_t>(TOP_BIT >> (x % BITS_PER_BYTE));
            }
            // The byte is written when full and at the end of the row, so each row starts on a new
            // byte.
            if (x % BITS_PER_BYTE == BITS_PER_BYTE - 1 || x == w - 1) {
                out.printf("%02x", byte);
                byte = 0;
            }
        }
    }
}

std::vector<uint8_t> oPixMap::bitmapBits() {
    XImage* image = pixmapHalf->getImage();
    const int32_t w = pixmapHalf->getWidth();
    // Rows are padded to whole bytes, 10 pixels taking 2. Unlike writeHexData the leftmost pixel
    // is the lowest bit: with pixels 0 and 9 dark the row is 01 02.
    const auto rowBytes = static_cast<size_t>((w + BITS_PER_BYTE - 1) / BITS_PER_BYTE);
    std::vector<uint8_t> bits(rowBytes * static_cast<size_t>(pixmapHalf->getHeight()), 0);
    // Without an image the picture counts as all white, and the caller still gets an array of the
    // full size.
    if (image == nullptr) {
        return bits;
    }
    for (int32_t y = 0; y < pixmapHalf->getHeight(); ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (isDark(static_cast<uint32_t>(XGetPixel(image, x, y)))) {
                bits[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x / BITS_PER_BYTE)] |=
                    static_cast<uint8_t>(1U << (x % BITS_PER_BYTE));
            }
        }
    }
    return bits;
}

std::unique_ptr<oPixMap> oPixMap::duplicate() {
    // A copy goes to the clipboard, where other programs take its pixmap's whole size.
    const ScopedValue<bool> exact(_exactPixmaps, true);
    std::unique_ptr<oPixMap> copy = xNewPixMap(bounds, resolution, colorCap);
    // xNewPixMap has not asked for a pixmap yet; this drawing does, so the exact-size setting has
    // to last until it is done.
    copy->restorePix(0, 0, *this);
    return copy;
}

std::unique_ptr<oPixMap> oPixMap::duplicateAs(uint32_t format) {
    // The same format needs no redrawing, just a copy on the server. That copy's bounds start at
    // 0,0, while the path below keeps the picture's own bounds.
    if (oSameFormat(format, colorCap)) {
        return pixmapHalf->makePixMap(resolution);
    }
    std::unique_ptr<oPixMap> copy = xNewPixMap(bounds, resolution, format);
    copy->restorePix(bounds.left, bounds.top, *this);
    return copy;
}

int32_t oPixMap::getPixel(int32_t /*x*/, int32_t /*y*/) {
    xAssertFailed(__FILE__, __LINE__, "get pixel not implemented");
    return 0;
}

int32_t oPixMap::setPixel(int32_t /*x*/, int32_t /*y*/, int32_t /*value*/) {
    xAssertFailed(__FILE__, __LINE__, "set pixel not implemented");
    return 0;
}

std::unique_ptr<oPixMap> xNewPixMap(const oZone& zone, int32_t resolution, uint32_t format) {
    if ((format & OCC_DISPLAY) != 0) {
        format |= oDisplayPixelFormat();
    }
    const int32_t w = std::max(zone.width(), 0);
    const int32_t h = std::max(zone.height(), 0);
    // The X half knows only two kinds, the screen's format and format 0. A format such as RGB rows
    // stays in the picture's colorCap, and getPixels and setPixels convert to and from it.
    auto half = std::make_unique<InternalPixmapPort>(w, h, occIsColor(format) ? OCC_DISPLAY : 0, 0);
    auto picture = std::make_unique<oPixMap>(std::move(half), format);
    picture->bounds = zone;
    picture->clip = zone;
    // Moves the zone's corner to pixel 0,0: with left = 30 the origin is -30, and a point at x =
    // 30 falls in column 0.
    picture->originX = -zone.left;
    picture->originY = -zone.top;
    picture->width = w;
    picture->height = h;
    picture->resolution = resolution;
    picture->scale = std::max(1, oScaleForResolution(resolution));
    return picture;
}

// Turns an error thrown while the picture is made into null. The server pixmap is requested only
// at the first drawing, so a picture returned here can still be refused one later.
std::unique_ptr<oPixMap> oNewScreenPixMap(const oZone& zone) {
    try {
        ErrorFrame frame;
        return xNewPixMap(zone, _screenResolution, OCC_DISPLAY | OCC_COLOR);
    } catch (const QvError&) {
        return nullptr;
    }
}

} // namespace qv

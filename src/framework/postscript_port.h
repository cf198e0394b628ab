#pragma once

// The graph port that writes a PostScript document: everything that draws on screen draws
// into it unchanged. One port writes one complete document in the encapsulated style
// (header comments, prolog, page matrix, drawing, trailer); printing makes one per page on
// one stream, picture export one per picture.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/seam.h"
#include "framework/graph_port.h"

namespace qv {

class oOStream;

// Set while the program draws for output instead of the screen (each printed page, pictures
// rendered for export); drawing code bypasses its screen caches while it is set.
extern bool _printing;
// True while a PostScript port exists.
extern bool _psPortOpen;
// Set by graph export while it writes its fine variant: clipping is then left out.
extern bool _epsFineVariant;

// One font of the document font list the header names.
struct PSFontNode {
    int32_t font = 0;
    std::string name;
};
// Newest first. Callers empty it, register the fonts of their document, then make the port.
extern std::vector<PSFontNode> _psFontList;
// Adds the PostScript font of font table entry `font` unless the entry or its name is
// listed already.
void oPSDownloadFonts(int32_t font);
void oPSFreeFontList();

// The PostScript font of a font table entry as the port writes it.
struct PSFontSpec {
    std::string name; // the standard name: "Times-Roman", "Helvetica-BoldOblique", "Symbol"
    int32_t size = 0; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    char kind = 'p';
};

// The pixels of a picture as PostScript image data.
struct PSPictureData {
    oZone bounds;
    int32_t width = 0;
    int32_t height = 0;
    bool colour = false;
    // One row after another: six digits per colour pixel, or eight monochrome pixels per
    // byte with dark as 1; each row ends on a byte.
    std::string hexRows;
};

// What the port takes from the display half: the PostScript fonts of the font table and the
// pixels of off-screen pictures and image resources. The X half supplies the default.
class PSResourceProvider {
public:
    PSResourceProvider() = default;
    virtual ~PSResourceProvider() = default;
    PSResourceProvider(const PSResourceProvider&) = delete;
    PSResourceProvider& operator=(const PSResourceProvider&) = delete;
    PSResourceProvider(PSResourceProvider&&) = delete;
    PSResourceProvider& operator=(PSResourceProvider&&) = delete;

    // The entry's PostScript font; false, with the standard name and the entry's size and
    // style, when the entry has no metrics (during printing that throws instead).
    virtual bool fontSpec(int32_t font, PSFontSpec& out) = 0;
    virtual PSPictureData pictureData(oPixMap& picture) = 0;
    // Image resource `rid` drawn at `resolution`: monochrome images as masks, others in
    // colour; nullopt when the resource has no image.
    virtual std::optional<PSPictureData> imageData(int32_t rid, int32_t resolution) = 0;
};

template <>
struct SeamDefault<PSResourceProvider> {
    static PSResourceProvider& instance();
};

// A long polyline is stroked in pieces of this many segments.
constexpr int32_t PS_SEGMENTS_PER_STROKE = 300;

class oPostScriptPort : public oGraphPort {
public:
    // Writes the header on `out`, which the port neither closes nor frees. `page` is in
    // device units (`unitsPer16Points` of them per 16 points); `translate`, when given, moves
    // the drawing on the page in device units (printing passes the left and bottom margins).
    // `turn` is in hundredths of a degree; with `flip` y grows downward.
    oPostScriptPort(oOStream& out, const oZone& page, const oPoint* origin, const oPoint* translate,
                    int32_t unitsPer16Points, int32_t turn, bool flip, bool trailer);
    // Writes "grestore" and the trailer unless the document was finished or abandoned. A
    // failed write is only logged here, as a destructor cannot report it: callers that must
    // know the document is whole call finish.
    ~oPostScriptPort() override;
    oPostScriptPort(const oPostScriptPort&) = delete;
    oPostScriptPort& operator=(const oPostScriptPort&) = delete;
    oPostScriptPort(oPostScriptPort&&) = delete;
    oPostScriptPort& operator=(oPostScriptPort&&) = delete;

    void drawDeluxeString(std::string_view text, int32_t font, int32_t x, int32_t y,
                          const oColor* color, TransferMode mode) override;
    void startDeluxeLine(int32_t width, const oColor* color, LineStyle style,
                         TransferMode mode) override;
    void moveTo(int32_t x, int32_t y) override;
    void move(int32_t dx, int32_t dy) override;
    void lineTo(int32_t x, int32_t y) override;
    void line(int32_t dx, int32_t dy) override;
    void dotAt(int32_t x, int32_t y) override;
    void arct(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r) override;
    void endLine() override;
    void paintZone(const oZone& zone, const oColor* color) override;
    void eraseZone(const oZone& zone) override;
    void eraseArea(xRegion& region) override;
    void paintPolygon(std::span<const oPoint> points, const oColor* fill, TransferMode mode,
                      int32_t lineWidth, int32_t shape) override;
    void frameZone(const oZone& zone, int32_t lineWidth, const oColor* color, LineStyle style,
                   TransferMode mode) override;
    void paintCircle(const oZone& zone) override;
    void integralSign(const oZone& zone, int32_t spacing, int32_t count, uint32_t flags,
                      int32_t stroke, bool noDraw) override;
    void paintHorn(const oZone& zone, int32_t stroke, int32_t quadrant,
                   int32_t orientation) override;
    void savePix(int32_t x, int32_t y, oPixMap& picture) override;
    void restorePix(int32_t x, int32_t y, oPixMap& picture) override;
    void restoreStretch(const oZone& zone, oPixMap& picture, int32_t quality) override;
    void restoreColorize(int32_t x, int32_t y, oPixMap& picture, const oColor* fore,
                         const oColor* back) override;
    void drawImage(int32_t rid, const oZone& zone, const oColor* fore, const oColor* back,
                   TransferMode mode) override;
    void stretchImage(int32_t rid, const oZone& zone) override;
    void clipToZone(const oZone* zone) override;
    void setColors(const oColor* fore, const oColor* back) override;

    // The stream the document goes to.
    [[nodiscard]] oOStream& output() { return *stream; }
    // The page box in points, starting at 0, 0.
    [[nodiscard]] const oZone& page() const { return pageBox; }
    // Writes "grestore" and the trailer now, so that a failed write reaches the caller; the
    // destructor then writes nothing.
    void finish();
    // The document stops here: the destructor writes nothing (a print run that failed).
    void abandon() {
        withTrailer = false;
        abandoned = true;
    }

private:
    void writeHeader(const oPoint* translate);
    void writeTrailer();
    void writeProlog(const oPoint* translate);
    void defineTextProcs();
    // Symbol text: each byte shown by its glyph name.
    void putGlyphs(std::string_view text);
    void putNumber(int64_t v);
    void putPoint(int32_t x, int32_t y);
    void putByte(int32_t v);
    void defineOnce(uint32_t flag, const char* text);
    void setLineWidth(int32_t w);
    // The width of a hairline outline (ThinOutlines), a quarter of a point.
    void setHairline();
    void setDash(LineStyle style);
    void setColor(const oColor* color);
    void defineBaseProcs();
    void integralGlyph(const oZone& zone, int32_t stroke);
    void putStringChar(uint8_t byte);
    void putPixMap(const oZone& zone, const PSPictureData& picture, const oColor* fore,
                   const oColor* back);
    void putImage(int32_t rid, const oZone& zone, const oColor* fore, const oColor* back,
                  const char* check);

    oOStream* stream = nullptr;
    int32_t rotation = 0;
    oZone pageBox;
    bool flipY = true;
    bool withTrailer = true;
    bool withRestore = true;
    bool abandoned = false;
    bool finished = false;
    LineStyle curDash = LineStyle::DASH_SOLID;
    int32_t curLineWidth = -1;
    oColor curColor = DEFAULT_FORE_COLOR;
    int32_t penX = 0;
    int32_t penY = 0;
};

// A new port as above; `unused` is kept for callers that pass it.
[[nodiscard]] std::unique_ptr<oPostScriptPort>
oNewPostScriptPort(oOStream& out, const oZone& page, const oPoint* origin, const oPoint* translate,
                   int32_t resolution, int32_t rotation, bool flipY, uint8_t unused,
                   bool withTrailer);

} // namespace qv

/*
 * Compares the PostScript text that oPostScriptPort writes with the text expected for each drawing
 * call. A Document opens a port on a memory stream and sets the header apart; tests then draw
 * through the port, collect new output with drawn() and end the document with finish(). Taking
 * output empties the stream, but the port still remembers its definitions and state. On the
 * default page, 1000 units high, y is flipped, so 100 is written as 900. The font list and some
 * flags are globals shared between tests.
 */
#include "framework/postscript_port.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/memory_stream.h"
#include "support/afm_folders.h"
#include "support/assertion_expectations.h"
#include "x11/font_table.h"

namespace qv {
namespace {

constexpr oColor BLACK{0, 0, 0, 255};

int32_t fontFor(const std::string& family, int32_t size, uint8_t style = 0) {
    xFontDesc desc;
    desc.family = family;
    desc.size = size;
    desc.style = style;
    return xAddFont(desc);
}

// One document on a memory stream; the free standard fonts give the metrics.
class Document {
public:
    // Creating the port writes the header at once, so fonts that its comments should list must be
    // passed to oPSDownloadFonts() before a Document is made.
    explicit Document(int32_t resolution = RESOLUTION_POINTS, oZone page = {0, 0, 1000, 1000, 0, 0},
                      const oPoint* translate = nullptr)
        : port(oNewPostScriptPort(out, page, nullptr, translate, resolution, 0, true, 0, true)) {
        // Emptying the stream here makes the first drawn() start with drawing output.
        header = out.takeData();
    }

    // What was written since the last call.
    std::string drawn() { return out.takeData(); }
    // The rest of the document after the port is destroyed.
    std::string finish() {
        // The port writes the trailer when it is destroyed, so the data is taken afterwards. The
        // port pointer is null from here on.
        port.reset();
        return out.takeData();
    }

    // The order of these members matters: port is built on out and writes to it again when
    // destroyed, so out must be declared before it. Members are destroyed in reverse, which leaves
    // the stream and the font folders alive until the port is gone.
    test::AFMFolders fonts{test::URW_FONT_FOLDER};
    oOMemoryStream out{0};
    std::unique_ptr<oPostScriptPort> port;
    std::string header;
};

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Advancing by one character counts overlapping matches too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(PostScriptPort, HeaderCommentsHoldTheBoundingBox) {
    // Drops fonts that earlier tests may have listed; the empty font comments expected below
    // depend on it.
    oPSFreeFontList();
    const oZone page{0, 0, 670, 335, 0, 0}; // 160 x 80 points at 67 units per 16 points
    Document doc(67, page);
    const std::string& h = doc.header;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It stops before the creation date, which varies.
    EXPECT_EQ(h.rfind("%!PS-Adobe-2.0 EPSF-1.2\n%%Creator: Quorvane (R) version 3.5.6 [b12]\n"
                      "%%Title:Quorvane Printing\n%%CreationDate:",
                      0),
              0U)
        << h;
    const size_t box = h.find("\n%%BoundingBox: 0 0 160 80 \n");
    const size_t end = h.find("\n%%EndComments\n");
    ASSERT_NE(box, std::string::npos) << h;
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(box, end);
    EXPECT_EQ(count(h, "%%BoundingBox"), 1U);
    // No empty line ends the comments early.
    EXPECT_EQ(h.substr(0, end).find("\n\n"), std::string::npos);
    EXPECT_NE(h.find("\n%%DocumentFonts: \n%%DocumentNeededFonts: \n"), std::string::npos);
    // The scale is 16 / 67 = 0.238805970149 and turns page units into points: 670 units become
    // 160.
    EXPECT_NE(h.find("\n[ 0.238805970149 0 0 0.238805970149 0 0 ] concat\n"), std::string::npos);
    EXPECT_NE(h.find("%%EndProlog\ngsave\n/bdef {bind def} bind def\n"), std::string::npos);
    EXPECT_NE(h.find("/Mz {currentlinewidth .5 mul  sub  exch currentlinewidth .5 mul add exch "
                     "moveto} bind def \n"),
              std::string::npos);
    EXPECT_EQ(doc.finish(), "grestore\n%%Trailer\nrestore\n");

    // The trailer is written even when the caller asked for none.
    oOMemoryStream out(0);
    oNewPostScriptPort(out, page, nullptr, nullptr, 16, 0, true, 0, false).reset();
    EXPECT_TRUE(out.takeData().ends_with("grestore\n%%Trailer\nrestore\n"));
}

TEST(PostScriptPort, PrintedPagesAreTranslatedByTheMargins) {
    const oPoint margins{36, 72};
    Document doc(67, oZone{0, 0, 2250, 2700, 0, 0}, &margins);
    // The margins are written as given, not scaled by the resolution of 67.
    EXPECT_NE(doc.header.find("%%EndProlog\n36 72  translate\ngsave\n"), std::string::npos);
    Document points;
    EXPECT_NE(points.header.find("\n[ 1 0 0 1 0 0 ] concat\n"), std::string::npos);
}

TEST(PostScriptPort, FontListIsNewestFirstAndWithoutRepeats) {
    const test::AFMFolders fonts(test::URW_FONT_FOLDER);
    oPSFreeFontList();
    const int32_t times = fontFor("Times", 12);
    const int32_t helvetica = fontFor("Helvetica", 12);
    const int32_t helveticaAgain = fontFor("Helvetica", 14);
    oPSDownloadFonts(times);
    oPSDownloadFonts(helvetica);
    oPSDownloadFonts(times);
    oPSDownloadFonts(helveticaAgain);
    // Four downloads leave two entries: Times is repeated with the same id, and Helvetica at 14
    // has the same PostScript name as at 12.
    ASSERT_EQ(_psFontList.size(), 2U);
    Document doc;
    EXPECT_NE(doc.header.find("%%DocumentFonts:  Helvetica Times-Roman\n"
                              "%%DocumentNeededFonts:  Helvetica Times-Roman\n"),
              std::string::npos)
        << doc.header;
    // The list outlives the document, so it is emptied to keep these names out of later headers.
    oPSFreeFontList();
    EXPECT_TRUE(_psFontList.empty());
}

TEST(PostScriptPort, LongPolylinesAreStrokedInPieces) {
    Document doc;
    doc.port->startDeluxeLine(2, &BLACK, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
    doc.port->moveTo(0, 0);
    for (int32_t i = 1; i <= 600; ++i) {
        doc.port->lineTo(i, 100);
    }
    doc.port->endLine();
    const std::string d = doc.drawn();
    EXPECT_EQ(d.rfind("/Lw {setlinewidth} bind def\n2 Lw 0 1000 Mz\n1 900 Lz\n", 0), 0U) << d;
    // After 300 segments the path is stroked and a new one starts at the same point, which keeps
    // the line joined. The 600th segment ends a second piece in the same way, so endLine() strokes
    // a path holding only a move.
    EXPECT_NE(d.find("\n300 900 Lz\nSz\n300 900 Mz\n301 900 Lz\n"), std::string::npos);
    EXPECT_NE(d.find("\n600 900 Lz\nSz\n600 900 Mz\n Sz \n"), std::string::npos);
    // The spacing tells the strokes apart: "Sz" directly before the newline ends a piece, while "
    // Sz " with a trailing space comes from endLine().
    EXPECT_EQ(count(d, "Sz\n"), 2U);
    EXPECT_EQ(count(d, " Sz \n"), 1U);
}

TEST(PostScriptPort, PenOperationsOutsideAPolylineAreLogged) {
    Document doc;
    // The expectations must be registered before the calls that log. The pen operations are still
    // written, with y flipped: 2 becomes 998.
    test::expectAssertion("PS moveTo");
    test::expectAssertion("PS lineTo");
    doc.port->moveTo(1, 2);
    doc.port->lineTo(3, 4);
    EXPECT_EQ(doc.drawn(), "1 998 Mz\n3 996 Lz\n");
}

TEST(PostScriptPort, DashesFollowTheResolution) {
    struct Case {
        int32_t resolution;
        const char* definitions;
    };
    // From 16 to 67 the dash lengths double, from [1 3] to [2 6] and from [6] to [12], although
    // the resolution grows about fourfold.
    for (const Case& c : {Case{16, "/Ldt { [1 3] 0 setdash} bind def /Lds { [6] 0 setdash}"},
                          Case{67, "/Ldt { [2 6] 0 setdash} bind def /Lds { [12] 0 setdash}"}}) {
        Document doc(c.resolution);
        doc.port->frameZone(oZone{0, 0, 10, 10, 0, 0}, 1, &BLACK, LineStyle::DASH_DOTTED,
                            TransferMode::TM_COPY);
        doc.port->frameZone(oZone{0, 0, 10, 10, 0, 0}, 1, &BLACK, LineStyle::DASH_DASHED,
                            TransferMode::TM_COPY);
        const std::string d = doc.drawn();
        EXPECT_NE(d.find(c.definitions), std::string::npos) << d;
        // The first frame defines both patterns together, so the second frame adds no definitions.
        EXPECT_EQ(count(d, "/Ls {"), 1U);
        EXPECT_NE(d.find(" Ldt "), std::string::npos);
        EXPECT_NE(d.find(" Lds "), std::string::npos);
    }
}

TEST(PostScriptPort, ColoursAreWrittenWhenTheyChange) {
    Document doc;
    const oColor grey{128, 128, 128, 255};
    // The blue channel differs by one, so this is no grey and must be written as three components.
    const oColor nearlyGrey{10, 10, 11, 255};
    const oZone zone{0, 0, 10, 10, 0, 0};
    doc.port->paintZone(zone, &grey);
    doc.port->paintZone(zone, &grey);
    const oColor greyOtherAlpha{128, 128, 128, 7};
    doc.port->paintZone(zone, &greyOtherAlpha);
    doc.port->paintZone(zone, &nearlyGrey);
    const std::string d = doc.drawn();
    EXPECT_EQ(d.rfind("\n/Gz {255 div setgray} bind def\n128 Gz 0 1000 moveto\n", 0), 0U) << d;
    // Three paints in a row write the grey once: the second repeats it, and the third differs only
    // in alpha, which does not count as a change.
    EXPECT_EQ(count(d, "128 Gz"), 1U);
    EXPECT_NE(d.find("bind def\n10 10 11 Cz 0 1000 moveto\n"), std::string::npos) << d;
    EXPECT_NE(d.find("0 990 lineto closepath fill\n"), std::string::npos);
}

TEST(PostScriptPort, ClippingResetsTheRememberedState) {
    Document doc;
    const oColor red{255, 0, 0, 255};
    doc.port->startDeluxeLine(3, &red, LineStyle::DASH_DOTTED, TransferMode::TM_COPY);
    doc.port->endLine();
    // Reaches past the page on the left and at the bottom, so the clip kept is the overlap: -5
    // becomes 0 and 2000 becomes 1000.
    const oZone zone{-5, 10, 500, 2000, 0, 0};
    doc.port->clipToZone(&zone);
    EXPECT_EQ(doc.port->clip, (oZone{0, 10, 500, 1000, 0, 0}));
    (void)doc.drawn();
    doc.port->startDeluxeLine(3, &red, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
    doc.port->endLine();
    // A clip change runs grestore, as the last expectation of this test shows, and that undoes
    // width, colour and dash. Width 3 and red are therefore written again although they did not
    // change. Solid is the pattern in force after the restore, so it needs no command. The
    // definitions of Lw and Cz survive and are not repeated.
    EXPECT_EQ(doc.drawn(), "3 Lw 255 0 0 Cz  Sz \n");

    // While this global is set, clipping to null writes nothing and leaves the clip as it was. It
    // is switched off straight after the call, because the next one expects the full page path.
    _epsFineVariant = true;
    doc.port->clipToZone(nullptr);
    _epsFineVariant = false;
    EXPECT_EQ(doc.drawn(), "");
    EXPECT_EQ(doc.port->clip, (oZone{0, 10, 500, 1000, 0, 0}));
    doc.port->clipToZone(nullptr);
    EXPECT_EQ(doc.drawn(),
              " grestore gsave 0 1000  moveto 1000 1000  lineto 1000 0  lineto 0 0  lineto clip "
              "newpath \n");
}

TEST(PostScriptPort, CirclesTakeTheZoneWidth) {
    Document doc;
    doc.port->paintCircle(oZone{10, 20, 30, 60, 0, 0});
    const std::string d = doc.drawn();
    // The zone is 20 wide and 40 high, and the size written is the width, 20. Its bottom edge, 60,
    // becomes 1000 - 60 = 940.
    EXPECT_NE(d.find("0 360 arc fill} bind def\n10 940 20 Rz\n"), std::string::npos) << d;
}

TEST(PostScriptPort, TextIsEscapedAndShownInTheStandardFont) {
    Document doc(67);
    const int32_t times = fontFor("Times", 12);
    doc.port->drawDeluxeString("a(b)\\", times, 10, 100, nullptr, TransferMode::TM_COPY);
    std::string d = doc.drawn();
    EXPECT_EQ(count(d, "/Tz {"), 1U);
    // The font size is 12 * 67 / 16 = 50.25, written as 50. Parentheses and backslashes delimit or
    // escape PostScript strings, so each gets a backslash of its own.
    EXPECT_NE(d.find("10 900 /Times-Roman 0 0 0 50 Tz\n(a\\(b\\)\\\\) tz \n"
                     "%%CF: Times-Roman 12 50 " +
                     std::to_string(times) + " p\n"),
              std::string::npos)
        << d;

    const int32_t bold = fontFor("Times", 12, FONT_BOLD);
    doc.port->drawDeluxeString("\xe9", bold, 0, 0, nullptr, TransferMode::TM_COPY);
    d = doc.drawn();
    EXPECT_EQ(count(d, "/Tz {"), 0U); // defined once per document
    // Byte 0xE9 is 351 in octal, the form PostScript strings use for such characters.
    EXPECT_NE(d.find("/Times-Bold 1 0 0 50 Tz\n(\\351) tz \n"), std::string::npos) << d;
}

TEST(PostScriptPort, SymbolTextIsShownByGlyphName) {
    Document doc;
    const int32_t symbol = fontFor("Symbol", 12);
    doc.port->drawDeluxeString("ab", symbol, 0, 0, nullptr, TransferMode::TM_COPY);
    std::string d = doc.drawn();
    EXPECT_NE(d.find("/Symbol 0 0 0 12 Tz\n[/alpha/beta] gs\n%%US: Symbol 12 12 "),
              std::string::npos)
        << d;
    // A code without a glyph name is shown as a string of its own.
    doc.port->drawDeluxeString("a\xf0"
                               "b",
                               symbol, 0, 0, nullptr, TransferMode::TM_COPY);
    // The literal above is split because a hex escape takes in all hex digits that follow, so
    // "\xf0b" would be a single escape. Byte 0xF0 is 360 in octal, and it breaks the glyph names
    // into two arrays around it.
    d = doc.drawn();
    EXPECT_NE(d.find("[/alpha] gs\n(\\360) show [/beta] gs\n"), std::string::npos) << d;
}

TEST(PostScriptPort, UnderlinesAreDrawnAsLongAsTheText) {
    Document doc(67);
    const int32_t font = fontFor("Helvetica", 12, FONT_UNDERLINE);
    const int32_t width = doc.port->stringWidth("AB", font);
    EXPECT_EQ(width, 70); // (667 + 30) x 2 at 12 points, 67 units per 16 points
    doc.port->drawDeluxeString("AB", font, 100, 200, nullptr, TransferMode::TM_COPY);
    const std::string d = doc.drawn();
    // The line runs from x = 100 to 100 + 70 = 170, the measured width, and lies 8 units below the
    // baseline at 1000 - 200 = 800.
    EXPECT_NE(d.find("4 Lw 100 792 Mz\n170 792 Lz\n Sz \n"), std::string::npos) << d;
}

// Image resources as the display half would give them: 7 a colour picture of 2 x 2, 8 a
// monochrome one of 10 x 1, anything else no image.
class ScriptedImages final : public PSResourceProvider {
public:
    bool fontSpec(int32_t /*font*/, PSFontSpec& out) override {
        out.name = "Times-Roman";
        return false;
    }
    PSPictureData pictureData(oPixMap& /*picture*/) override { return {}; }
    std::optional<PSPictureData> imageData(int32_t rid, int32_t /*resolution*/) override {
        // Recorded before the lookup, so a test can see that an id without an image was still
        // asked for.
        lastRid = rid;
        if (rid == 7) {
            // Six hex digits a pixel: 2 x 2 pixels take 24 digits.
            return PSPictureData{{0, 0, 2, 2, 0, 0}, 2, 2, true, "FF00000000FF00FF00FFFFFF"};
        }
        if (rid == 8) {
            // One bit a pixel, with the row padded to whole bytes: the ten pixels are 1010010111,
            // followed by six zero bits.
            return PSPictureData{{0, 0, 10, 1, 0, 0}, 10, 1, false, "A5C0"};
        }
        return std::nullopt;
    }
    int32_t lastRid = 0;

private:
    // Installs the object as it is constructed, so declaring a ScriptedImages is enough for ports
    // to ask it for images.
    ScopedSeam<PSResourceProvider> installed{*this};
};

TEST(PostScriptPort, ImagesAreHexRowsDrawnOverTheBackColour) {
    // Declared before doc, so it is in place when the port opens and is destroyed after it.
    ScriptedImages images;
    Document doc;
    const oColor red{255, 0, 0, 255};
    const oColor white{255, 255, 255, 255};
    doc.port->drawImage(7, oZone{10, 20, 30, 40, 0, 0}, &red, &white, TransferMode::TM_COPY);
    std::string d = doc.drawn();
    // A colour picture: its zone filled white, then one line of six digits per pixel a row,
    // mapped onto the zone with y flipped.
    EXPECT_NE(d.find("255 Gz 10 980 moveto\n"), std::string::npos) << d;
    // The matrix maps image pixels to the page: 20 / 2 = 10 units a pixel, negative in y because
    // image rows run downwards, from the corner at 10 and 1000 - 20 = 980. PostScript wants the
    // opposite mapping, hence invertmatrix.
    EXPECT_NE(d.find("closepath fill\n2 2\n8 [20 2 div 0 0 20 -2 div 10 980] 6 array "
                     "invertmatrix\n{<\nFF00000000FF\n00FF00FFFFFF\n>}  false 3 colorimage\n"),
              std::string::npos)
        << d;

    // A monochrome picture is a mask painted in the fore colour.
    doc.port->stretchImage(8, oZone{0, 0, 20, 2, 0, 0});
    d = doc.drawn();
    EXPECT_EQ(images.lastRid, 8);
    // No colours are passed here, so the mask is painted in black, 0 Gz. Each pixel is 20 / 10 = 2
    // units wide and 2 high.
    EXPECT_NE(d.find("closepath fill\n0 Gz 10 1\ntrue [20 10 div 0 0 2 -1 div 0 1000] 6 array "
                     "invertmatrix\n{<\nA5C0\n>}  imagemask\n"),
              std::string::npos)
        << d;

    // An id without an image draws nothing.
    doc.port->drawImage(9, oZone{0, 0, 5, 5, 0, 0}, nullptr, nullptr, TransferMode::TM_COPY);
    // Shows that the provider was asked, so the empty output below follows from its answer.
    EXPECT_EQ(images.lastRid, 9);
    EXPECT_EQ(doc.drawn(), "");
}

TEST(PostScriptPort, AnAbandonedDocumentGetsNoTrailer) {
    Document doc;
    // Keeps the destructor from writing the trailer, while the flag for an open port is still
    // cleared.
    doc.port->abandon();
    EXPECT_EQ(doc.finish(), "");
    EXPECT_FALSE(_psPortOpen);
}

} // namespace
} // namespace qv

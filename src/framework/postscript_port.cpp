/*
 * Turns drawing calls into PostScript text on an output stream: the constructor writes the header
 * comments, prolog and page matrix, drawing calls append operators, and the trailer closes the
 * document. Coordinates go out in device units, which the page matrix scales to points. Short
 * PostScript procedures are written where they are first needed and remembered in _psProcDefined,
 * while line width, dash and colour are cached so that unchanged settings are not written again.
 * The caches must match the document's graphics state, so code that writes grestore has to correct
 * them. A polyline runs from startDeluxeLine through moveTo and lineTo to endLine, and
 * _psSegmentCount is nonzero in between.
 */
#include "framework/postscript_port.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <string_view>

#include "base/abort_poll.h"
#include "base/assert_log.h"
#include "base/string_resources.h"
#include "framework/quarter_turn.h"
#include "framework/stream.h"
#include "framework/thin_outlines.h"
#include "framework/undo_on_throw.h"

namespace qv {

bool _printing = false;
bool _psPortOpen = false;
bool _epsFineVariant = false;
std::vector<PSFontNode> _psFontList;

namespace {

// The groups of procedures a document defines where it first needs them.
enum ProcFlag : uint32_t {
    PROC_BASE = 1U << 0,
    PROC_LW = 1U << 1,
    PROC_DASH = 1U << 2,
    PROC_GZ = 1U << 3,
    PROC_CZ = 1U << 4,
    PROC_RZ = 1U << 5,
    PROC_H = 1U << 6,
    PROC_TEXT = 1U << 7,
};

// ProcFlag bits of the procedures the current document already holds. It is shared by all ports,
// so writeProlog clears it for each new document; a stale bit would make the document call a
// procedure it never defined.
uint32_t _psProcDefined = 0;
// Zero while no polyline is open; otherwise one more than the segments added since the last
// stroke.
int32_t _psSegmentCount = 0;

constexpr int32_t VERSION_STRING_ID = 66105;
constexpr int32_t PROGRAM_STRING_ID = 66112;
// Must stay a power of two, because writeProlog masks with QUARTERS - 1.
constexpr int32_t QUARTERS = 4;
constexpr size_t MATRIX_VALUES = 6;
constexpr size_t HORN_POINTS = 5;
constexpr int32_t DOT_UNIT_DIVISOR = 32;
constexpr int32_t DOTTED_OFF = 3;
constexpr int32_t DASHED_ON = 6;
// The width of a hairline outline, in points.
constexpr double HAIRLINE_POINTS = 0.25;
constexpr int32_t INTEGRAL_POINTS = 18;
constexpr int32_t INTEGRAL_HALF = 9;
constexpr int32_t SHAPE_UNITS = 32;
constexpr int32_t SHAPE_ROUND = 16;
constexpr int32_t CURVES = 6;
constexpr int32_t HORN_QUADRANT_BELOW_A = 2;
constexpr int32_t HORN_QUADRANT_BELOW_B = 3;
constexpr int32_t HORN_QUADRANT_LEFT = 4;
// Either of the two low bits asks for the ring, so 1 alone gives a ring without an arrow, 2 an
// arrow on the left side and 3 an arrow on the right.
constexpr uint32_t RING_FLAGS = 3;
constexpr uint32_t ARROW_FLAG = 2;
constexpr uint32_t ARROW_RIGHT_FLAG = 1;
constexpr uint8_t FIRST_PLAIN_CHAR = 32;
constexpr uint8_t LAST_PLAIN_CHAR = 126;

// A point is an offset (x, y) from an edge of the inner box that integralGlyph computes. The signs
// of ax and ay choose the edge: negative is left or top, positive is right or bottom, and an ay of
// 0 is the middle height, where y is ignored.
struct IntegralPoint {
    int32_t x;
    int32_t y;
    int32_t ax;
    int32_t ay;
};

// One half of the integral glyph in 1/32 of its stroke box; the other half is this one
// turned by half a turn.
constexpr std::array<IntegralPoint, INTEGRAL_HALF> INTEGRAL_SHAPE = {{
    {16, -32, 1, -1},
    {52, -32, 1, -1},
    {16, 8, 1, -1},
    {16, -28, 1, -1},
    {-8, -28, 1, -1},
    {0, 0, 1, -1},
    {0, 0, 1, 0},
    {0, 0, 1, 1},
    {0, 32, -1, 1},
}};

struct GlyphName {
    uint8_t code;
    const char* name;
};

// The standard encoding of the Symbol font.
constexpr std::array<GlyphName, 188> SYMBOL_GLYPHS = {{
    {32, "space"},
    {33, "exclam"},
    {34, "universal"},
    {35, "numbersign"},
    {36, "existential"},
    {37, "percent"},
    {38, "ampersand"},
    {39, "suchthat"},
    {40, "parenleft"},
    {41, "parenright"},
    {42, "asteriskmath"},
    {43, "plus"},
    {44, "comma"},
    {45, "minus"},
    {46, "period"},
    {47, "slash"},
    {48, "zero"},
    {49, "one"},
    {50, "two"},
    {51, "three"},
    {52, "four"},
    {53, "five"},
    {54, "six"},
    {55, "seven"},
    {56, "eight"},
    {57, "nine"},
    {58, "colon"},
    {59, "semicolon"},
    {60, "less"},
    {61, "equal"},
    {62, "greater"},
    {63, "question"},
    {64, "congruent"},
    {65, "Alpha"},
    {66, "Beta"},
    {67, "Chi"},
    {68, "Delta"},
    {69, "Epsilon"},
    {70, "Phi"},
    {71, "Gamma"},
    {72, "Eta"},
    {73, "Iota"},
    {74, "theta1"},
    {75, "Kappa"},
    {76, "Lambda"},
    {77, "Mu"},
    {78, "Nu"},
    {79, "Omicron"},
    {80, "Pi"},
    {81, "Theta"},
    {82, "Rho"},
    {83, "Sigma"},
    {84, "Tau"},
    {85, "Upsilon"},
    {86, "sigma1"},
    {87, "Omega"},
    {88, "Xi"},
    {89, "Psi"},
    {90, "Zeta"},
    {91, "bracketleft"},
    {92, "therefore"},
    {93, "bracketright"},
    {94, "perpendicular"},
    {95, "underscore"},
    {96, "radicalex"},
    {97, "alpha"},
    {98, "beta"},
    {99, "chi"},
    {100, "delta"},
    {101, "epsilon"},
    {102, "phi"},
    {103, "gamma"},
    {104, "eta"},
    {105, "iota"},
    {106, "phi1"},
    {107, "kappa"},
    {108, "lambda"},
    {109, "mu"},
    {110, "nu"},
    {111, "omicron"},
    {112, "pi"},
    {113, "theta"},
    {114, "rho"},
    {115, "sigma"},
    {116, "tau"},
    {117, "upsilon"},
    {118, "omega1"},
    {119, "omega"},
    {120, "xi"},
    {121, "psi"},
    {122, "zeta"},
    {123, "braceleft"},
    {124, "bar"},
    {125, "braceright"},
    {126, "similar"},
    {161, "Upsilon1"},
    {162, "minute"},
    {163, "lessequal"},
    {164, "fraction"},
    {165, "infinity"},
    {166, "florin"},
    {167, "club"},
    {168, "diamond"},
    {169, "heart"},
    {170, "spade"},
    {171, "arrowboth"},
    {172, "arrowleft"},
    {173, "arrowup"},
    {174, "arrowright"},
    {175, "arrowdown"},
    {176, "degree"},
    {177, "plusminus"},
    {178, "second"},
    {179, "greaterequal"},
    {180, "multiply"},
    {181, "proportional"},
    {182, "partialdiff"},
    {183, "bullet"},
    {184, "divide"},
    {185, "notequal"},
    {186, "equivalence"},
    {187, "approxequal"},
    {188, "ellipsis"},
    {189, "arrowvertex"},
    {190, "arrowhorizex"},
    {191, "carriagereturn"},
    {192, "aleph"},
    {193, "Ifraktur"},
    {194, "Rfraktur"},
    {195, "weierstrass"},
    {196, "circlemultiply"},
    {197, "circleplus"},
    {198, "emptyset"},
    {199, "intersection"},
    {200, "union"},
    {201, "propersuperset"},
    {202, "reflexsuperset"},
    {203, "notsubset"},
    {204, "propersubset"},
    {205, "reflexsubset"},
    {206, "element"},
    {207, "notelement"},
    {208, "angle"},
    {209, "gradient"},
    {210, "registerserif"},
    {211, "copyrightserif"},
    {212, "trademarkserif"},
    {213, "product"},
    {214, "radical"},
    {215, "dotmath"},
    {216, "logicalnot"},
    {217, "logicaland"},
    {218, "logicalor"},
    {219, "arrowdblboth"},
    {220, "arrowdblleft"},
    {221, "arrowdblup"},
    {222, "arrowdblright"},
    {223, "arrowdbldown"},
    {224, "lozenge"},
    {225, "angleleft"},
    {226, "registersans"},
    {227, "copyrightsans"},
    {228, "trademarksans"},
    {229, "summation"},
    {230, "parenlefttp"},
    {231, "parenleftex"},
    {232, "parenleftbt"},
    {233, "bracketlefttp"},
    {234, "bracketleftex"},
    {235, "bracketleftbt"},
    {236, "bracelefttp"},
    {237, "braceleftmid"},
    {238, "braceleftbt"},
    {239, "braceex"},
    {241, "angleright"},
    {242, "integral"},
    {243, "integraltp"},
    {244, "integralex"},
    {245, "integralbt"},
    {246, "parenrighttp"},
    {247, "parenrightex"},
    {248, "parenrightbt"},
    {249, "bracketrighttp"},
    {250, "bracketrightex"},
    {251, "bracketrightbt"},
    {252, "bracerighttp"},
    {253, "bracerightmid"},
    {254, "bracerightbt"},
}};

// Codes without an entry, such as 127 to 160, 240 and 255, give nullptr, and putGlyphs then falls
// back to a string.
const char* symbolGlyphName(uint8_t code) {
    for (const GlyphName& glyph : SYMBOL_GLYPHS) {
        if (glyph.code == code) {
            return glyph.name;
        }
    }
    return nullptr;
}

bool sameRGB(const oColor& a, const oColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Works in double, so the product cannot overflow 32 bits, and rounds to the nearest point. At
// twice RESOLUTION_POINTS, 100 units become 50 points, while 5 units give 2.5, which the default
// rounding mode takes to the even 2.
int32_t toPoints(int32_t v, int32_t resolution) {
    return static_cast<int32_t>(
        std::nearbyint(static_cast<double>(v) * RESOLUTION_POINTS / resolution));
}

} // namespace

void oPSDownloadFonts(int32_t font) {
    for (const PSFontNode& node : _psFontList) {
        if (node.font == font) {
            return;
        }
    }
    // Only an entry not yet listed reaches the lookup. Two entries can share one PostScript font,
    // so the name is compared as well; the list then keeps the entry that came first.
    PSFontSpec spec;
    (void)seam<PSResourceProvider>().fontSpec(font, spec);
    for (const PSFontNode& node : _psFontList) {
        if (node.name == spec.name) {
            return;
        }
    }
    _psFontList.insert(_psFontList.begin(), PSFontNode{font, spec.name});
}

void oPSFreeFontList() {
    _psFontList.clear();
}

oPostScriptPort::oPostScriptPort(oOStream& out, const oZone& page, const oPoint* origin,
                                 const oPoint* translate, int32_t unitsPer16Points, int32_t turn,
                                 bool flip, bool trailer)
    : stream(&out)
    , rotation(flip ? -turn : turn)
    , flipY(flip)
    , withTrailer(trailer) {
    // Zero or a negative value falls back to one device unit per point, which also keeps the later
    // divisions by resolution valid.
    resolution = unitsPer16Points > 0 ? unitsPer16Points : RESOLUTION_POINTS;
    scale = oScaleForResolution(resolution);
    usePSMetrics = true;
    // Width and height stay unrotated and in device units: putPoint mirrors y with this height,
    // and writeProlog derives the shifts of the page matrix from both.
    width = page.width();
    height = page.height();
    bounds = page;
    clip = page;
    foreColor = DEFAULT_FORE_COLOR;
    backColor = DEFAULT_BACK_COLOR;
    pageBox = oZone{toPoints(page.left, resolution),
                    toPoints(page.top, resolution),
                    toPoints(page.right, resolution),
                    toPoints(page.bottom, resolution),
                    0,
                    0};
    // The box is turned first, so that a quarter turn swaps the sides the bounding box reports,
    // and only then moved. The origin has to be read from its corner before the last offset brings
    // that corner to 0, 0.
    oRotateZone(rotation, pageBox);
    if (origin != nullptr) {
        oZoneOffset(pageBox, -origin->x, -origin->y);
    }
    originX = -pageBox.left;
    originY = -pageBox.top;
    oZoneOffset(pageBox, -pageBox.left, -pageBox.top);
    // When a constructor throws, the destructor of its object does not run, so the guard below has
    // to clear this flag itself.
    _psPortOpen = true;
    // An abort while the header is written leaves no port behind.
    const UndoOnThrow closed([] { _psPortOpen = false; });
    writeHeader(translate);
}

oPostScriptPort::~oPostScriptPort() {
    // Cleared before the early return, so an abandoned or finished port also counts as closed.
    _psPortOpen = false;
    if (abandoned || finished) {
        return;
    }
    try {
        writeTrailer();
    } catch (...) {
        // A destructor cannot report; the stream has already reported a failed write.
        xAssertFailed(__FILE__, __LINE__, "PostScript trailer not written");
    }
}

void oPostScriptPort::finish() {
    if (abandoned || finished) {
        return;
    }
    // Marked first: a failed write leaves nothing for the destructor to try again.
    finished = true;
    writeTrailer();
}

void oPostScriptPort::writeTrailer() {
    // Closes the gsave that ends the prolog, or the one clipToZone put in its place. It comes
    // before restore, which pairs with the save at the start of the prolog and also drops the
    // procedures the document defined.
    stream->putLine("grestore");
    if (withTrailer) {
        stream->putLine("%%Trailer");
        if (withRestore) {
            stream->putLine("restore");
        }
    }
}

std::unique_ptr<oPostScriptPort> oNewPostScriptPort(oOStream& out, const oZone& page,
                                                    const oPoint* origin, const oPoint* translate,
                                                    int32_t resolution, int32_t rotation,
                                                    bool flipY, uint8_t /*unused*/,
                                                    bool withTrailer) {
    return std::make_unique<oPostScriptPort>(out, page, origin, translate, resolution, rotation,
                                             flipY, withTrailer);
}

void oPostScriptPort::writeHeader(const oPoint* translate) {
    // Every document the header starts gets its trailer.
    withTrailer = true;
    oOStream& s = *stream;
    const char* program = xGetResString(PROGRAM_STRING_ID);
    s.putLine("%!PS-Adobe-2.0 EPSF-1.2");
    // The printf calls need four percent signs to write the two that start a structured comment,
    // while putLine and puts take them as they stand.
    s.printf("%%%%Creator: %s (R) ", program);
    s.printfLine("version %s", xGetResString(VERSION_STRING_ID));
    s.printfLine("%%%%Title:%s Printing", program);
    // asctime ends with a line feed of its own; an empty line would end the header comments
    // before the bounding box, so it is dropped.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // asctime_r needs room for at least 26 characters, the closing zero included.
    std::array<char, 64> date{};
    ::localtime_r(&now, &local);
    ::asctime_r(&local, date.data());
    std::string_view dateText(date.data());
    if (!dateText.empty() && dateText.back() == '\n') {
        dateText.remove_suffix(1);
    }
    s.printfLine("%%%%CreationDate:%.*s", static_cast<int>(dateText.size()), dateText.data());
    // The bounding box stands among the header comments, where readers of encapsulated
    // PostScript look for it.
    s.printfLine("%%%%BoundingBox: 0 0 %ld %ld ", static_cast<long>(pageBox.width()),
                 static_cast<long>(pageBox.height()));
    s.putLine("%%Pages 0");
    xCheckAbort();
    for (const char* comment : {"%%DocumentFonts: ", "%%DocumentNeededFonts: "}) {
        s.puts(comment);
        for (const PSFontNode& node : _psFontList) {
            s.printf(" %s", node.name.c_str());
        }
        s.putLine("");
    }
    s.putLine("%%EndComments");
    xCheckAbort();
    writeProlog(translate);
}

void oPostScriptPort::writeProlog(const oPoint* translate) {
    oOStream& s = *stream;
    // Paired with the restore in writeTrailer, so that nothing a document defines or sets remains
    // for the next one on the same stream.
    s.putLine("save");
    s.putLine("2 setlinecap 0 setlinejoin  2 setmiterlimit");
    // Sets onepx to 2 divided by the sum of the absolute values of the four scaling entries of the
    // current matrix. For a device with 4 pixels per point that is 2 / (4 + 4) = 0.25, the size of
    // one pixel. It is taken before the page matrix is applied, and Rz uses it.
    s.putLine("6 array currentmatrix aload pop pop pop abs exch abs add exch abs add exch abs "
              "add 2 exch div /onepx exch def");
    // Points per device unit. This factor in the matrix lets all drawing code write whole device
    // units.
    const double f = static_cast<double>(RESOLUTION_POINTS) / resolution;
    const double w = width * f;
    const double h = height * f;
    std::array<double, MATRIX_VALUES> m{};
    // The division gives whole quarter turns, and the unsigned mask brings negative ones into 0 to
    // 3: a turn of one quarter with flip is stored as -1, which becomes case 3.
    switch (static_cast<uint32_t>(rotation / QUARTER_TURN) & (QUARTERS - 1)) {
    case 1:
        // Maps x, y to f*y, w - f*x, so the turned page fills 0 to h across and 0 to w up, and no
        // coordinate of the page becomes negative.
        m = {0, -f, f, 0, 0, w};
        break;
    case 2:
        m = {-f, 0, 0, -f, 0, 0};
        break;
    case 3:
        // Maps x, y to h - f*y, f*x; the shift by h brings the negated y back onto the page.
        m = {0, f, -f, 0, h, 0};
        break;
    default:
        m = {f, 0, 0, f, 0, 0};
        break;
    }
    const auto [a, b, c, d, tx, ty] = m;
    s.printfLine("[ %.12g %.12g %.12g %.12g %.12g %.12g ] concat", a, b, c, d, tx, ty);
    xCheckAbort();
    // Has to happen before defineBaseProcs below, which would otherwise skip its definitions in
    // the second document of a run.
    _psProcDefined = 0;
    s.putLine("%%EndProlog");
    if (translate != nullptr) {
        putNumber(translate->x);
        putNumber(translate->y);
        s.putLine(" translate");
    }
    // Saves the state with the page matrix and translation in place. clipToZone returns to this
    // state, so both must be written before it. Procedures defined later survive its grestore,
    // since they live in a dictionary and not in the graphics state.
    s.putLine("gsave");
    defineBaseProcs();
    xCheckAbort();
}

void oPostScriptPort::putNumber(int64_t v) {
    stream->printf("%ld ", static_cast<long>(v));
}

// PostScript's y grows upward, so with flipY it is mirrored within the page: at height 800, y = 30
// is written as 770. The subtraction is done in 64 bits so that extreme coordinates cannot
// overflow.
void oPostScriptPort::putPoint(int32_t x, int32_t y) {
    putNumber(x);
    putNumber(flipY ? static_cast<int64_t>(height) - y : y);
}

void oPostScriptPort::putByte(int32_t v) {
    stream->printf("%hd ", static_cast<short>(v));
}

// The text must define everything that belongs to the flag, because it is written once per
// document.
void oPostScriptPort::defineOnce(uint32_t flag, const char* text) {
    if ((_psProcDefined & flag) == 0) {
        stream->putLine(text);
        _psProcDefined |= flag;
    }
}

void oPostScriptPort::setLineWidth(int32_t w) {
    // A curLineWidth of -1 means the width in the document is not known, so the next width from 0
    // up is written.
    if (w == curLineWidth) {
        return;
    }
    defineOnce(PROC_LW, "/Lw {setlinewidth} bind def");
    putNumber(w);
    stream->puts("Lw ");
    curLineWidth = w;
    xCheckAbort();
}

void oPostScriptPort::setHairline() {
    defineOnce(PROC_LW, "/Lw {setlinewidth} bind def");
    // Given in device units, so that the page matrix brings it back to a quarter point: at four
    // times RESOLUTION_POINTS it writes 1.0000.
    stream->printf("%.4f Lw ", HAIRLINE_POINTS * resolution / RESOLUTION_POINTS);
    // No whole width is a hairline: the next width is written again.
    curLineWidth = -1;
    xCheckAbort();
}

void oPostScriptPort::setDash(LineStyle style) {
    if (style == curDash) {
        return;
    }
    if ((_psProcDefined & PROC_DASH) == 0) {
        // Dash lengths follow the resolution: 96 gives a unit of 3, hence dots of 3 with gaps of
        // 9, and dashes of 18 with equal gaps. The lower limit of 1 matters below 32, where the
        // division gives 0 and setdash rejects a pattern made up of zeros.
        const int32_t u = std::max(1, resolution / DOT_UNIT_DIVISOR);
        stream->putLine("/Ls { [] 0 setdash} bind def");
        stream->printfLine("/Ldt { [%d %d] 0 setdash} bind def /Lds { [%d] 0 setdash} bind def", u,
                           DOTTED_OFF * u, DASHED_ON * u);
        _psProcDefined |= PROC_DASH;
    }
    switch (style) {
    case LineStyle::DASH_SOLID:
        stream->puts(" Ls ");
        break;
    case LineStyle::DASH_DOTTED:
        stream->puts(" Ldt ");
        break;
    case LineStyle::DASH_DASHED:
        stream->puts(" Lds ");
        break;
    }
    curDash = style;
    xCheckAbort();
}

void oPostScriptPort::setColor(const oColor* color) {
    const oColor& c = oForeOrDefault(color);
    // Right after the prolog or a new clip, curColor is DEFAULT_FORE_COLOR, so asking for that
    // colour writes nothing and relies on the saved graphics state already having it.
    if (sameRGB(c, curColor)) {
        return;
    }
    // Equal components need a single number and setgray; Cz takes red, green and blue from 0 to
    // 255 and divides each by 255 in turn.
    if (c.red == c.green && c.green == c.blue) {
        defineOnce(PROC_GZ, "\n/Gz {255 div setgray} bind def");
        putByte(c.green);
        stream->puts("Gz ");
    } else {
        defineOnce(PROC_CZ, "\n/Cz { 3 2 roll 255 div 3 1 roll 255 div exch 255 div exch "
                            "setrgbcolor} bind def");
        putByte(c.red);
        putByte(c.green);
        putByte(c.blue);
        stream->puts("Cz ");
    }
    curColor = c;
    xCheckAbort();
}

void oPostScriptPort::defineBaseProcs() {
    if ((_psProcDefined & PROC_BASE) != 0) {
        return;
    }
    oOStream& s = *stream;
    // Moves a point toward the bottom of the page when y is mirrored, since subtracting from a
    // PostScript y goes down.
    const char* toward = flipY ? " sub " : " add ";
    s.putLine("/bdef {bind def} bind def");
    s.putLine("/gs {{glyphshow} forall} bdef");
    s.putLine("/Sz /stroke load def ");
    // Mz and Lz shift each point by half the current line width, right and, with flipY, down, so
    // the line hangs from its coordinate as a screen pen does. With width 4, a point written as 10
    // 80 is drawn through 12 78. The width therefore has to be set before the points are written.
    s.printfLine("/Mz {currentlinewidth .5 mul %s exch currentlinewidth .5 mul add exch moveto} "
                 "bind def ",
                 toward);
    s.printfLine("/Lz {currentlinewidth .5 mul %s exch currentlinewidth .5 mul add exch lineto} "
                 "bind def ",
                 toward);
    _psProcDefined |= PROC_BASE;
    xCheckAbort();
}

// Polylines.

void oPostScriptPort::startDeluxeLine(int32_t lineWidth, const oColor* color, LineStyle style,
                                      TransferMode /*mode*/) {
    // The width goes first because Mz and Lz read it when the points are placed.
    setLineWidth(lineWidth);
    setColor(color);
    setDash(style);
    _psSegmentCount = 1;
}

void oPostScriptPort::moveTo(int32_t x, int32_t y) {
    // Catches a moveTo outside startDeluxeLine and endLine. The pen position is kept here in
    // unmirrored device units, as move and line add to it.
    QV_CHECK(_psSegmentCount != 0, "PS moveTo");
    defineBaseProcs();
    putPoint(x, y);
    stream->putLine("Mz");
    penX = x;
    penY = y;
    xCheckAbort();
}

void oPostScriptPort::move(int32_t dx, int32_t dy) {
    moveTo(penX + dx, penY + dy);
}

void oPostScriptPort::lineTo(int32_t x, int32_t y) {
    QV_CHECK(_psSegmentCount != 0, "PS lineTo");
    putPoint(x, y);
    stream->putLine("Lz");
    ++_psSegmentCount;
    penX = x;
    penY = y;
    // The count starts at 1, so the 300th lineTo takes it to 301 and strokes the path. The next
    // piece starts at the same point, which keeps the outline joined, though a dash pattern begins
    // anew there.
    if (_psSegmentCount > PS_SEGMENTS_PER_STROKE) {
        stream->putLine("Sz");
        putPoint(x, y);
        stream->putLine("Mz");
        _psSegmentCount = 1;
    }
    xCheckAbort();
}

void oPostScriptPort::line(int32_t dx, int32_t dy) {
    lineTo(penX + dx, penY + dy);
}

void oPostScriptPort::endLine() {
    stream->putLine(" Sz ");
    _psSegmentCount = 0;
    xCheckAbort();
}

// Both points go out without the half-width shift of Mz and Lz, and the pen position stays as it
// was, so a following move or line counts from the last moveTo or lineTo.
void oPostScriptPort::arct(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r) {
    putPoint(x1, y1);
    putPoint(x2, y2);
    putNumber(r);
    stream->putLine("arct");
    xCheckAbort();
}

void oPostScriptPort::dotAt(int32_t x, int32_t y) {
    // The dot is as wide as the current line: width 4 at 10, 10 gives the box from 8 to 12.
    const int32_t h = curLineWidth >> 1;
    const oColor saved = curColor;
    // Rz starts with newpath, which would discard a polyline under construction; gsave and
    // grestore keep that path. The grestore also brings back the old colour, so curColor has to
    // follow it.
    stream->putLine("gsave");
    paintCircle(oZone{x - h, y - h, x + h, y + h, 0, 0});
    stream->putLine("grestore ");
    curColor = saved;
    xCheckAbort();
}

// Shapes.

void oPostScriptPort::paintZone(const oZone& zone, const oColor* color) {
    setColor(color);
    // Uses plain moveto and lineto, because a filled area ends at its edges and needs no shift for
    // a line width.
    putPoint(zone.left, zone.top);
    stream->putLine("moveto");
    putPoint(zone.right, zone.top);
    stream->putLine("lineto");
    putPoint(zone.right, zone.bottom);
    stream->putLine("lineto");
    putPoint(zone.left, zone.bottom);
    stream->putLine("lineto closepath fill");
    xCheckAbort();
}

void oPostScriptPort::eraseZone(const oZone& zone) {
    paintZone(zone, &backColor);
}

// Writes nothing: a region is not erased in the document.
void oPostScriptPort::eraseArea(xRegion& /*region*/) {
}

void oPostScriptPort::paintPolygon(std::span<const oPoint> points, const oColor* fill,
                                   TransferMode mode, int32_t lineWidth, int32_t /*shape*/) {
    // back() on an empty span is undefined, so this check must come first.
    if (points.empty()) {
        return;
    }
    // Starting at the last point closes the outline without closepath: A, B, C is written as C, A,
    // B, C.
    putPoint(points.back().x, points.back().y);
    stream->puts("Mz ");
    for (const oPoint& p : points) {
        putPoint(p.x, p.y);
        stream->puts("Lz ");
    }
    // fill uses up the path, so when an outline follows, the path is saved around the fill. The
    // grestore also undoes the fill colour, and curColor is put back to match.
    const bool both = fill != nullptr && lineWidth != 0;
    const oColor saved = curColor;
    if (both) {
        stream->puts("gsave ");
    }
    if (fill != nullptr) {
        setColor(fill);
        stream->putLine("fill");
    }
    if (both) {
        stream->puts("grestore ");
        curColor = saved;
    }
    if (lineWidth != 0) {
        // Only a one-unit outline in copy mode can become a hairline; any other width or mode is
        // written as given.
        if (lineWidth == 1 && mode == TransferMode::TM_COPY && xThinOutlines(this)) {
            setHairline();
        } else {
            setLineWidth(lineWidth);
        }
        setColor(&foreColor);
        stream->putLine("Sz ");
    }
    xCheckAbort();
}

void oPostScriptPort::frameZone(const oZone& zone, int32_t lineWidth, const oColor* color,
                                LineStyle style, TransferMode mode) {
    startDeluxeLine(lineWidth, color, style, mode);
    moveTo(zone.left, zone.top);
    // The line hangs right and down from its points, so the far edges are pulled in by its width.
    // For a zone from 0 to 100 and width 4, the vertical lines are centred on 2 and 98 and stay
    // inside the zone. The square caps set in the prolog fill the corner where the path starts and
    // ends.
    lineTo(zone.right - lineWidth, zone.top);
    lineTo(zone.right - lineWidth, zone.bottom - lineWidth);
    lineTo(zone.left, zone.bottom - lineWidth);
    lineTo(zone.left, zone.top);
    endLine();
}

void oPostScriptPort::paintCircle(const oZone& zone) {
    setColor(&foreColor);
    // Rz takes the lower left corner and the width, makes the radius (width - onepx) / 2 and adds
    // it to both coordinates to get the centre. A width of 10 with onepx 0.25 gives radius 4.875.
    // The zone's height plays no part.
    defineOnce(PROC_RZ, "/Rz {newpath onepx sub .5 mul exch 1 index add 3 1 roll exch 1 index "
                        "add 3 1 roll 0 360 arc fill} bind def");
    putPoint(zone.left, zone.bottom);
    putNumber(zone.width());
    stream->putLine("Rz");
    xCheckAbort();
}

void oPostScriptPort::paintHorn(const oZone& zone, int32_t stroke, int32_t quadrant,
                                int32_t orientation) {
    const int32_t t = stroke;
    const int32_t q = quadrant;
    setColor(&foreColor);
    // H takes five points and starts at the last one. It curves to the fourth with the third as
    // control point, then to the second with the first as control point, and fill closes the
    // shape. The order of the points in p is therefore fixed.
    defineOnce(PROC_H, "/H {newpath moveto 2 copy curveto 2 copy curveto fill} bind def");
    // Quadrants 2 and 3 use the bottom edge as the A side, 3 and 4 the left edge as the E side;
    // other values use top and right.
    const bool below = q == HORN_QUADRANT_BELOW_A || q == HORN_QUADRANT_BELOW_B;
    const bool left = q == HORN_QUADRANT_BELOW_B || q == HORN_QUADRANT_LEFT;
    std::array<oPoint, HORN_POINTS> p{};
    if (orientation == 0) {
        const int32_t yA = below ? zone.bottom : zone.top;
        const int32_t yB = below ? zone.top : zone.bottom;
        const int32_t xE = left ? zone.left : zone.right;
        const int32_t xI = left ? zone.left + t : zone.right - t;
        const int32_t xF = left ? zone.right : zone.left;
        // The horn has a flat end t wide on the yB edge, between xE and xI, and tapers to a tip at
        // xF, yA. The other branch does the same with x and y exchanged, so its flat end is t
        // high.
        p = {oPoint{xE, yA}, oPoint{xE, yB}, oPoint{xI, yA}, oPoint{xF, yA}, oPoint{xI, yB}};
    } else {
        const int32_t xA = below ? zone.right : zone.left;
        const int32_t xB = below ? zone.left : zone.right;
        const int32_t yE = left ? zone.top : zone.bottom;
        const int32_t yI = left ? zone.top + t : zone.bottom - t;
        const int32_t yF = left ? zone.bottom : zone.top;
        p = {oPoint{xA, yE}, oPoint{xB, yE}, oPoint{xA, yI}, oPoint{xA, yF}, oPoint{xB, yI}};
    }
    for (const oPoint& point : p) {
        putPoint(point.x, point.y);
    }
    stream->putLine("H");
    xCheckAbort();
}

void oPostScriptPort::integralGlyph(const oZone& zone, int32_t stroke) {
    setColor(&foreColor);
    // s is the room on each side of a stroke centred in the zone, and ex, ey are the sides of the
    // inner box that starts at ox, oy. Width 20, height 60 and stroke 4 give s = 8, ex = 4 and ey
    // = 44.
    const int32_t s = (zone.width() - stroke) / 2;
    const int32_t ex = zone.width() - 2 * s;
    const int32_t ey = zone.height() - 2 * s;
    const int32_t ox = zone.left + s;
    const int32_t oy = zone.top + s;
    const auto point = [&](int32_t i) {
        i %= INTEGRAL_POINTS;
        IntegralPoint e = INTEGRAL_SHAPE.at(static_cast<size_t>(i % INTEGRAL_HALF));
        // Points 9 to 17 are points 0 to 8 with all signs turned, which also moves each to the
        // opposite edge of the inner box.
        if (i >= INTEGRAL_HALF) {
            e = IntegralPoint{-e.x, -e.y, -e.ax, -e.ay};
        }
        // Integer division cuts toward zero, so 16 is added or subtracted by side, making the two
        // halves exact mirror images. With s = 8 and ex = 4, point 0 has x = (16 * 8 + 16) / 32 +
        // 4 = 8 and y = (-32 * 8 - 16) / 32 = -8, which lies on the top edge of the zone.
        const int32_t x = e.ax < 0 ? (e.x * s - SHAPE_ROUND) / SHAPE_UNITS
                                   : (e.x * s + SHAPE_ROUND) / SHAPE_UNITS + ex;
        int32_t y = 0;
        if (e.ay < 0) {
            y = (e.y * s - SHAPE_ROUND) / SHAPE_UNITS;
        } else if (e.ay == 0) {
            y = ey / 2;
        } else {
            y = (e.y * s + SHAPE_ROUND) / SHAPE_UNITS + ey;
        }
        putPoint(x + ox, y + oy);
    };
    point(0);
    stream->putLine("moveto");
    // Each curve takes two control points and an end point, which starts the next curve. The last
    // end point is index 18, which wraps to 0 and closes the outline.
    for (int32_t j = 1; j <= CURVES; ++j) {
        point(3 * j - 2);
        point(3 * j - 1);
        point(3 * j);
        stream->putLine("curveto");
    }
    stream->putLine("fill");
    xCheckAbort();
}

void oPostScriptPort::integralSign(const oZone& zone, int32_t spacing, int32_t count,
                                   uint32_t flags, int32_t stroke, bool noDraw) {
    if (noDraw) {
        return;
    }
    for (int32_t k = 0; k < count; ++k) {
        oZone glyph = zone;
        oZoneOffset(glyph, k * spacing, 0);
        integralGlyph(glyph, stroke);
    }
    if ((flags & RING_FLAGS) == 0) {
        return;
    }
    oOStream& s = *stream;
    putNumber(stroke);
    s.putLine("6 div setlinewidth");
    // The width was set by a PostScript expression, a sixth of the stroke, so the cached value no
    // longer holds.
    curLineWidth = -1;
    putPoint(zone.left, zone.top);
    putPoint((count - 1) * spacing + zone.right, zone.bottom);
    // Averages top and bottom into the middle height. The next line sets TO and BO half a zone
    // width either side of it, so the ring spans all the signs from LE to RI but is only as high
    // as one sign is wide.
    s.putLine("3 2 roll add .5 mul");
    putNumber(zone.width());
    s.putLine("2 div 2 copy sub /TO exch def add /BO exch def /RI exch def /LE exch def");
    s.putLine("newpath LE TO BO add 2 div moveto LE TO LE RI add 2 div TO 2 copy curveto");
    s.putLine("RI TO RI TO BO add 2 div 2 copy curveto");
    s.putLine("RI BO RI LE add 2 div BO 2 copy curveto");
    s.putLine("LE BO LE BO TO add 2 div 2 copy curveto stroke");
    if ((flags & ARROW_FLAG) != 0) {
        putNumber(spacing);
        // HE is the arm length of a V whose tip lies on the ring at middle height; negating it
        // turns the V upside down to suit the mirrored y.
        if (flipY) {
            s.puts(" neg ");
        }
        s.putLine("6 div /HE exch def");
        s.puts((flags & ARROW_RIGHT_FLAG) != 0 ? "RI " : "LE ");
        s.putLine(
            "TO BO add 2 div moveto HE neg HE rmoveto HE HE neg rlineto HE HE rlineto stroke");
    }
    xCheckAbort();
}

// Clipping and colours.

void oPostScriptPort::clipToZone(const oZone* zone) {
    if (_epsFineVariant) {
        return;
    }
    if (zone == nullptr) {
        clip = bounds;
    } else {
        // The new clip is cut against the page bounds and not the previous clip, so clips replace
        // each other and do not nest.
        clip.left = std::max(bounds.left, zone->left);
        clip.top = std::max(bounds.top, zone->top);
        clip.right = std::min(bounds.right, zone->right);
        clip.bottom = std::min(bounds.bottom, zone->bottom);
    }
    // The PostScript clip operator can only shrink the clip, so the old one is dropped by going
    // back to the state saved in the prolog, and a new gsave keeps that state for the next call.
    // This works only when no other gsave is open.
    stream->puts(" grestore gsave ");
    putPoint(clip.left, clip.top);
    stream->puts(" moveto ");
    putPoint(clip.right, clip.top);
    stream->puts(" lineto ");
    putPoint(clip.right, clip.bottom);
    stream->puts(" lineto ");
    putPoint(clip.left, clip.bottom);
    stream->putLine(" lineto clip newpath ");
    // The grestore has undone all settings since the prolog, so the caches go back too; otherwise
    // a setting equal to the old one would be skipped and the wrong one used.
    curDash = LineStyle::DASH_SOLID;
    curLineWidth = -1;
    curColor = DEFAULT_FORE_COLOR;
    xCheckAbort();
}

// Only stores the colours. The outline, circle, horn and integral code picks up foreColor when it
// draws, and eraseZone picks up backColor.
void oPostScriptPort::setColors(const oColor* fore, const oColor* back) {
    foreColor = oForeOrDefault(fore);
    backColor = oBackOrDefault(back);
}

// Text.

void oPostScriptPort::putStringChar(uint8_t byte) {
    if (byte >= FIRST_PLAIN_CHAR && byte <= LAST_PLAIN_CHAR) {
        // Parentheses and backslashes have a meaning inside a PostScript string and need a
        // backslash before them.
        if (byte == '(' || byte == ')' || byte == '\\') {
            stream->putc('\\');
        }
        stream->putc(byte);
        return;
    }
    // Three octal digits in full, so that a digit following in the text is not read as part of the
    // code: byte 233 becomes \351.
    stream->printf("\\%03o", byte);
}

void oPostScriptPort::defineTextProcs() {
    if ((_psProcDefined & PROC_TEXT) != 0) {
        return;
    }
    oOStream& s = *stream;
    // Tz expects x, y, the font name, bold, italic, underline and size. Italic slants the font by
    // a quarter of its size through the matrix, so size 40 gives a shear of 10.
    s.putLine("/Tz {/fsize exch def /funder exch 0 ne def /fital exch fsize mul 4 div def "
              "/fbold exch 0 ne def");
    s.printfLine("/fmat [ fsize 0 fital fsize %s0 0 ] def findfont fmat makefont setfont "
                 "moveto} bind def",
                 flipY ? "" : "neg ");
    s.putLine("/tz {funder {currentpoint 0 fsize 12 div rmoveto 2 index stringwidth rlineto "
              "fsize 24 div setlinewidth stroke moveto} if");
    // Closes the procedure begun on the line before. Bold shows the text twice, the first time
    // moved right by a 24th of the size.
    s.putLine("fbold {currentpoint fsize 24 div 0 rmoveto 2 index show moveto} if show} bind "
              "def");
    _psProcDefined |= PROC_TEXT;
}

// Leaves its last array open, and the caller writes the closing "] gs". The bytes 97, 128, 98 come
// out as [/alpha] gs, (\200) show, [/beta, each piece going on where the one before ended.
void oPostScriptPort::putGlyphs(std::string_view text) {
    oOStream& s = *stream;
    s.puts("[");
    for (const char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (const char* glyph = symbolGlyphName(byte)) {
            s.printf("/%s", glyph);
        } else {
            // A byte without a glyph name is shown as a string of its own.
            s.putLine("] gs");
            s.puts("(");
            putStringChar(byte);
            s.puts(") show [");
        }
    }
}

void oPostScriptPort::drawDeluxeString(std::string_view text, int32_t font, int32_t x, int32_t y,
                                       const oColor* color, TransferMode /*mode*/) {
    oOStream& s = *stream;
    setColor(color);
    defineTextProcs();
    // Outside printing a font without metrics is still written, under its standard name;
    // during printing the font lookup throws instead.
    PSFontSpec spec;
    (void)seam<PSResourceProvider>().fontSpec(font, spec);
    // The font size in device units, rounded to nearest: size 5 at one and a half times
    // RESOLUTION_POINTS is 7.5 and becomes 8.
    const int32_t fsz = (spec.size * resolution + RESOLUTION_POINTS / 2) / RESOLUTION_POINTS;
    putPoint(x, y);
    // The underline value is passed as 0 because the underline is drawn at the end of this method,
    // from the measured width.
    s.printfLine("/%s %hd %hd %hd %hd Tz", spec.name.c_str(), static_cast<short>(spec.bold),
                 static_cast<short>(spec.italic), static_cast<short>(0), static_cast<short>(fsz));
    const std::string_view name(spec.name);
    if (name.starts_with("Symbol") || name.starts_with("Cymbol")) {
        putGlyphs(text);
        s.putLine("] gs");
        // Two percent signs make the rest of the line a PostScript comment, which records the font
        // and its sizes without affecting the page.
        s.puts("%%");
        s.printfLine("US: %s %hd %hd %d %c", spec.name.c_str(), static_cast<short>(spec.size),
                     static_cast<short>(fsz), font, spec.kind);
    } else {
        s.puts("(");
        for (const char c : text) {
            putStringChar(static_cast<uint8_t>(c));
        }
        s.putLine(") tz ");
        s.puts("%%");
        s.printfLine("CF: %s %hd %hd %d %c", spec.name.c_str(), static_cast<short>(spec.size),
                     static_cast<short>(fsz), font, spec.kind);
    }
    xCheckAbort();
    if (spec.underline) {
        oZone extent;
        measureString(text, font, extent);
        const int32_t w = extent.width();
        // Draws the underline as a polyline of its own. That leaves _psSegmentCount at 0, so
        // underlined text must not be drawn while another polyline is open.
        startDeluxeLine(scale, color, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
        moveTo(x, y + 2 * scale);
        lineTo(x + w, y + 2 * scale);
        endLine();
    }
}

} // namespace qv

/*
 * Turns a stream of font metrics into one AFMFontInfo in a single forward pass. A token reader
 * feeds globalSection, which hands over to charSection at StartCharMetrics, and that hands over to
 * restOfFile at EndCharMetrics; control never goes back to an earlier section. A bad value only
 * sets a shared flag and reading goes on. The flag decides between AFM_OK and AFM_PARSE_ERROR once
 * EndFontMetrics is met, while input that stops sooner gives AFM_EARLY_END whatever the flag says.
 */
#include "framework/afm_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string_view>

#include "framework/stream.h"

namespace qv {
namespace {

// The keywords the reader knows, in byte-wise ascending order.
enum class Key : uint8_t {
    ASCENDER,
    B,
    C,
    CC,
    CAP_HEIGHT,
    COMMENT,
    DESCENDER,
    ENCODING_SCHEME,
    END_CHAR_METRICS,
    END_COMPOSITES,
    END_FONT_METRICS,
    END_KERN_DATA,
    END_KERN_PAIRS,
    END_TRACK_KERN,
    FAMILY_NAME,
    FONT_B_BOX,
    FONT_NAME,
    FULL_NAME,
    IS_FIXED_PITCH,
    ITALIC_ANGLE,
    KP,
    KPX,
    L,
    N,
    NOTICE,
    PCC,
    START_CHAR_METRICS,
    START_COMPOSITES,
    START_FONT_METRICS,
    START_KERN_DATA,
    START_KERN_PAIRS,
    START_TRACK_KERN,
    TRACK_KERN,
    UNDERLINE_POSITION,
    UNDERLINE_THICKNESS,
    VERSION,
    W,
    WX,
    WEIGHT,
    X_HEIGHT,
    UNKNOWN,
};

// Key values are indexes into this table, so both lists must keep the same order, with UNKNOWN
// last and without an entry. The binary search needs byte order, where capitals precede small
// letters: "CC" stands before "CapHeight".
constexpr std::array<std::string_view, 40> KEYWORDS = {
    "Ascender",
    "B",
    "C",
    "CC",
    "CapHeight",
    "Comment",
    "Descender",
    "EncodingScheme",
    "EndCharMetrics",
    "EndComposites",
    "EndFontMetrics",
    "EndKernData",
    "EndKernPairs",
    "EndTrackKern",
    "FamilyName",
    "FontBBox",
    "FontName",
    "FullName",
    "IsFixedPitch",
    "ItalicAngle",
    "KP",
    "KPX",
    "L",
    "N",
    "Notice",
    "PCC",
    "StartCharMetrics",
    "StartComposites",
    "StartFontMetrics",
    "StartKernData",
    "StartKernPairs",
    "StartTrackKern",
    "TrackKern",
    "UnderlinePosition",
    "UnderlineThickness",
    "Version",
    "W",
    "WX",
    "Weight",
    "XHeight",
};

Key lookUp(std::string_view token) {
    // The search gives the first keyword not less than the token, which need not equal it: "CD"
    // lands on "CapHeight" and becomes UNKNOWN, while "C" lands on index 2, Key::C.
    const auto* found = std::lower_bound(KEYWORDS.begin(), KEYWORDS.end(), token);
    if (found == KEYWORDS.end() || *found != token) {
        return Key::UNKNOWN;
    }
    return static_cast<Key>(found - KEYWORDS.begin());
}

// Where the top and bottom of "d" and "p" decide the ascender and descender.
constexpr uint8_t CODE_D = 'd';
constexpr uint8_t CODE_P = 'p';
constexpr int32_t BOX_TOKENS = 4;
constexpr int32_t LIGATURE_TOKENS = 2;
constexpr int32_t NUMBER_BASE = 10;

class AFMParser {
public:
    explicit AFMParser(oIStream& in)
        : in(in) {}

    int32_t parse(AFMFontInfo& font);

private:
    int32_t getChar() {
        // At the limit the stream is no longer touched, and the callers see an ordinary end of
        // file.
        if (consumed >= AFM_FILE_MAX) {
            return END_OF_STREAM;
        }
        const int32_t ch = in.getChar();
        if (ch != END_OF_STREAM) {
            ++consumed;
        }
        return ch;
    }
    void unGetChar(int32_t ch) {
        if (ch != END_OF_STREAM) {
            // Lowering the count keeps a character that is read again from counting twice against
            // AFM_FILE_MAX.
            --consumed;
            in.unGetChar(ch);
        }
    }

    // False at the end of the file with nothing collected.
    bool token();
    // The rest of the line after blanks and tabs.
    std::string lineToken();
    void skipLine() { (void)lineToken(); }
    // The next token as an integer; a missing or malformed one marks a parse error.
    int32_t integer();
    float real();
    // Skips tokens up to one of the keys; false at the end of the file.
    bool skipTo(Key a, Key b, Key c);

    // Stores the value of a global keyword; false for other keys.
    bool globalField(Key key, AFMGlobalInfo& g);
    bool globalNumber(Key key, AFMGlobalInfo& g);
    int32_t globalSection(AFMFontInfo& font);
    // The width or box of a character; codes outside the table are read and dropped.
    void charWidth(AFMFontInfo& font, int32_t code);
    void charBox(AFMFontInfo& font, int32_t code);
    // Skips the entries of a character that carry no width; false for other keys.
    bool skipCharEntry(Key key);
    int32_t charSection(AFMFontInfo& font);
    int32_t restOfFile();

    oIStream& in;
    int64_t consumed = 0;
    // Holds the latest token only. The next token() clears it, so a key must be looked up before
    // its value is read.
    std::string text;
    bool failed = false;
};

bool isBlank(int32_t ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

// A word runs to the next blank, colon or semicolon, so "C 65;WX" yields "C", "65" and "WX". A
// comma is skipped before a word but kept inside one.
bool AFMParser::token() {
    text.clear();
    int32_t ch = getChar();
    while (isBlank(ch) || ch == ',' || ch == ';') {
        ch = getChar();
    }
    if (ch == END_OF_STREAM) {
        return false;
    }
    if (ch == ':') {
        text = ":";
        return true;
    }
    while (ch != END_OF_STREAM && !isBlank(ch) && ch != ':' && ch != ';') {
        if (text.size() < AFM_TOKEN_MAX) {
            text.push_back(static_cast<char>(ch));
        } else {
            failed = true;
        }
        ch = getChar();
    }
    // A colon ending a word is consumed with it, so "Weight:" reads as "Weight". Other endings are
    // put back: without the line break, lineToken would take the following line as the value of a
    // key that has none.
    if (ch != ':') {
        unGetChar(ch);
    }
    return true;
}

std::string AFMParser::lineToken() {
    std::string line;
    int32_t ch = getChar();
    while (ch == ' ' || ch == '\t') {
        ch = getChar();
    }
    while (ch != END_OF_STREAM && ch != '\r' && ch != '\n') {
        // An overlong line is still read to its end, so that the next token comes from the
        // following line, but the file fails, even if the line was only being skipped.
        if (line.size() < AFM_TOKEN_MAX) {
            line.push_back(static_cast<char>(ch));
        } else {
            failed = true;
        }
        ch = getChar();
    }
    unGetChar(ch);
    return line;
}

int32_t AFMParser::integer() {
    // With no token left the result is 0 and the flag stays as it was; the section loop then meets
    // the end itself.
    if (!token()) {
        return 0;
    }
    // strtol sets errno on overflow but does not clear it on success, hence the reset. The whole
    // token must be a number: "12.5" stops at the point and fails. The INT32 bounds matter where
    // long has 64 bits.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, NUMBER_BASE);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || value < INT32_MIN ||
        value > INT32_MAX) {
        failed = true;
        return 0;
    }
    return static_cast<int32_t>(value);
}

float AFMParser::real() {
    if (!token()) {
        return 0;
    }
    errno = 0;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // strtof accepts "inf" and "nan"; the isfinite test turns them down.
    if (end == text.c_str() || errno == ERANGE || !std::isfinite(value)) {
        failed = true;
        return 0;
    }
    return value;
}

// The matched key stays in text, so callers can tell which one stopped the skip.
bool AFMParser::skipTo(Key a, Key b, Key c) {
    while (token()) {
        const Key key = lookUp(text);
        if (key == a || key == b || key == c) {
            return true;
        }
    }
    return false;
}

bool AFMParser::globalField(Key key, AFMGlobalInfo& g) {
    switch (key) {
    case Key::START_FONT_METRICS:
        (void)token();
        g.afmVersion = text;
        return true;
    case Key::FONT_NAME:
        (void)token();
        g.fontName = text;
        return true;
    case Key::FULL_NAME:
        g.fullName = lineToken();
        return true;
    case Key::FAMILY_NAME:
        g.familyName = lineToken();
        return true;
    case Key::WEIGHT:
        (void)token();
        g.weight = text;
        return true;
    case Key::VERSION:
        (void)token();
        g.version = text;
        return true;
    case Key::NOTICE:
        g.notice = lineToken();
        return true;
    case Key::ENCODING_SCHEME:
        (void)token();
        g.encodingScheme = text;
        return true;
    case Key::IS_FIXED_PITCH:
        (void)token();
        // Any word other than exactly "false" counts as true.
        g.isFixedPitch = text != "false";
        return true;
    default:
        return globalNumber(key, g);
    }
}

bool AFMParser::globalNumber(Key key, AFMGlobalInfo& g) {
    switch (key) {
    case Key::ITALIC_ANGLE:
        g.italicAngle = real();
        return true;
    case Key::FONT_B_BOX:
        // The edges come as left, bottom, right, top; afmDescender uses index 1 and afmAscender
        // index 3.
        for (int32_t& edge : g.fontBBox) {
            edge = integer();
        }
        return true;
    case Key::UNDERLINE_POSITION:
        g.underlinePosition = integer();
        return true;
    case Key::UNDERLINE_THICKNESS:
        g.underlineThickness = integer();
        return true;
    case Key::CAP_HEIGHT:
        g.capHeight = integer();
        return true;
    case Key::X_HEIGHT:
        g.xHeight = integer();
        return true;
    case Key::ASCENDER:
        g.ascender = integer();
        return true;
    case Key::DESCENDER:
        g.descender = integer();
        return true;
    default:
        return false;
    }
}

int32_t AFMParser::globalSection(AFMFontInfo& font) {
    while (token()) {
        const Key key = lookUp(text);
        if (globalField(key, font.global)) {
            continue;
        }
        switch (key) {
        case Key::COMMENT:
            // The whole line must go, because a word of the comment could match a keyword and be
            // taken for one.
            skipLine();
            break;
        case Key::START_CHAR_METRICS:
            // The count is only stored: charSection stops at an end key, not after this many
            // characters.
            font.charCount = integer();
            font.hasWidths = true;
            return charSection(font);
        case Key::END_FONT_METRICS:
            return failed ? AFM_PARSE_ERROR : AFM_OK;
        default:
            // An unknown key is passed over without failing the file, and its values then follow
            // as unknown tokens of their own.
            break;
        }
    }
    return AFM_EARLY_END;
}

void AFMParser::charWidth(AFMFontInfo& font, int32_t code) {
    // The number is read even when the code has no slot, such as -1 for an unencoded character;
    // left in the stream it would be taken for a key and fail the file.
    const int32_t width = integer();
    if (code >= 0 && code < static_cast<int32_t>(AFM_CODES)) {
        font.widths[static_cast<size_t>(code)] = width;
    }
}

void AFMParser::charBox(AFMFontInfo& font, int32_t code) {
    std::array<int32_t, BOX_TOKENS> box{};
    for (int32_t& edge : box) {
        edge = integer();
    }
    if (code >= 0 && code < static_cast<int32_t>(AFM_CODES)) {
        font.boxBottom[static_cast<size_t>(code)] = box[1];
        font.boxTop[static_cast<size_t>(code)] = box[3];
    }
}

// Names must be consumed here, not left for the key lookup: a glyph may be called "B", "C" or "N",
// which are keys too.
bool AFMParser::skipCharEntry(Key key) {
    switch (key) {
    case Key::L:
        for (int32_t i = 0; i < LIGATURE_TOKENS; ++i) {
            (void)token();
        }
        return true;
    case Key::N:
        (void)token();
        return true;
    case Key::COMMENT:
        skipLine();
        return true;
    case Key::W:
        (void)token();
        (void)token();
        failed = true;
        return true;
    default:
        return false;
    }
}

// A code applies to the entries after it until the next C; it starts at -1, so a width or box
// before the first C is dropped. "C 100 ; WX 520 ; N d ; B 20 -10 500 690 ;" sets widths[100] to
// 520, boxBottom[100] to -10 and boxTop[100] to 690.
int32_t AFMParser::charSection(AFMFontInfo& font) {
    int32_t code = -1;
    while (token()) {
        const Key key = lookUp(text);
        if (skipCharEntry(key)) {
            continue;
        }
        switch (key) {
        case Key::C:
            code = integer();
            break;
        case Key::WX:
            charWidth(font, code);
            break;
        case Key::B:
            charBox(font, code);
            break;
        case Key::END_CHAR_METRICS:
            return restOfFile();
        case Key::END_FONT_METRICS:
            return failed ? AFM_PARSE_ERROR : AFM_OK;
        default:
            // Unlike in the global section, an unknown key fails the file here.
            failed = true;
            break;
        }
    }
    return AFM_EARLY_END;
}

// Kerning and composites are not stored, yet a malformed count or a stray token between the blocks
// still fails the file.
int32_t AFMParser::restOfFile() {
    while (token()) {
        bool reachedEnd = false;
        switch (lookUp(text)) {
        case Key::START_KERN_DATA:
        case Key::END_KERN_DATA:
            break;
        case Key::START_KERN_PAIRS:
            (void)integer();
            // The outer end keys stop the skip too, so a block lacking its own end key does not
            // swallow the rest of the file.
            if (!skipTo(Key::END_KERN_PAIRS, Key::END_KERN_DATA, Key::END_FONT_METRICS)) {
                return AFM_EARLY_END;
            }
            // skipTo has already consumed EndFontMetrics, so the loop would not meet it again and
            // a complete file would end as AFM_EARLY_END.
            reachedEnd = lookUp(text) == Key::END_FONT_METRICS;
            break;
        case Key::START_TRACK_KERN:
            (void)integer();
            if (!skipTo(Key::END_TRACK_KERN, Key::END_KERN_DATA, Key::END_FONT_METRICS)) {
                return AFM_EARLY_END;
            }
            reachedEnd = lookUp(text) == Key::END_FONT_METRICS;
            break;
        case Key::START_COMPOSITES:
            (void)integer();
            // Two keys can end this block; the first is repeated to fill the three parameters.
            if (!skipTo(Key::END_COMPOSITES, Key::END_COMPOSITES, Key::END_FONT_METRICS)) {
                return AFM_EARLY_END;
            }
            reachedEnd = lookUp(text) == Key::END_FONT_METRICS;
            break;
        case Key::END_FONT_METRICS:
            reachedEnd = true;
            break;
        default:
            failed = true;
            break;
        }
        if (reachedEnd) {
            return failed ? AFM_PARSE_ERROR : AFM_OK;
        }
    }
    return AFM_EARLY_END;
}

int32_t AFMParser::parse(AFMFontInfo& font) {
    // A new record holds 0 in its boxes, which is a possible edge, so the marker for "no box" must
    // be set before reading starts.
    font.boxTop.fill(AFM_NO_BOX);
    font.boxBottom.fill(AFM_NO_BOX);
    return globalSection(font);
}

// One non-zero value is enough to keep both: ascender 0 with descender -200 is returned as given.
bool bothFromBox(const AFMFontInfo& font) {
    return font.global.ascender == 0 && font.global.descender == 0;
}

// Both boxes are required, so that ascender and descender come from the same source; with a box
// for "d" but none for "p", both use FontBBox.
bool standardEncoding(const AFMFontInfo& font) {
    return font.global.encodingScheme == "AdobeStandardEncoding" &&
           font.boxTop[CODE_D] != AFM_NO_BOX && font.boxBottom[CODE_P] != AFM_NO_BOX;
}

} // namespace

int32_t afmParseFile(oIStream& in, std::unique_ptr<AFMFontInfo>& out) {
    out.reset();
    try {
        // The record is built apart and handed over only on AFM_OK, so the caller never gets a
        // half-filled one. Only a failed allocation becomes a result code; other exceptions pass
        // through.
        auto font = std::make_unique<AFMFontInfo>();
        AFMParser parser(in);
        const int32_t result = parser.parse(*font);
        if (result == AFM_OK) {
            out = std::move(font);
        }
        return result;
    } catch (const std::bad_alloc&) {
        return AFM_NO_MEMORY;
    }
}

int32_t afmAscender(const AFMFontInfo& font) {
    if (!bothFromBox(font)) {
        return font.global.ascender;
    }
    return standardEncoding(font) ? font.boxTop[CODE_D] : font.global.fontBBox[3];
}

int32_t afmDescender(const AFMFontInfo& font) {
    if (!bothFromBox(font)) {
        return font.global.descender;
    }
    return standardEncoding(font) ? font.boxBottom[CODE_P] : font.global.fontBBox[1];
}

} // namespace qv

/*
 * Measures and draws strings in which a byte can be plain text, a glyph of the symbol font or a
 * special mark. One walker, ShowMathText, splits the text by byte class and passes the pieces to a
 * shower object; MathTextWidth supplies one that adds up widths, DrawMathText one that draws and
 * moves a pen. MathTextBox turns a position and a text into a box, from which DrawMathText
 * recovers the drawing line. Measuring needs _drawPane, and drawing needs _curPort as well because
 * the pen advances by measured widths.
 */
#include "display/math_text.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "base/assert_log.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "framework/font_metrics.h"
#include "framework/graph_port.h"
#include "framework/measure_port.h"

namespace qv {
namespace {

constexpr size_t BYTE_VALUES = 256;
constexpr uint8_t UPPER_HALF = 0x80;

// Upper-half bytes that are not plain: the byte, then its class.
constexpr std::pair<uint8_t, uint8_t> UPPER_CLASSES[] = {
    {0x80, '*'},  {0x81, 0xC0}, {0x82, '*'},  {0x83, '*'},  {0x84, '*'},  {0x85, '*'},
    {0x86, '*'},  {0x8C, 0x61}, {0x8D, 0x63}, {0x90, '*'},  {0x92, '*'},  {0x94, 0xF3},
    {0x95, 0xF5}, {0xA0, 0x74}, {0xA1, 0xB0}, {0xA2, 0xA2}, {0xA4, 0xB6}, {0xA5, 0xB7},
    {0xA6, 0xB4}, {0xA7, 0x73}, {0xA8, 0x72}, {0xA9, 0x67}, {0xAD, 0xB9}, {0xAE, 0xAE},
    {0xB0, 0xA5}, {0xB2, 0xA3}, {0xB3, 0xB3}, {0xB4, 0x79}, {0xB5, 0x6D}, {0xB6, 0x64},
    {0xB7, 0x77}, {0xB8, 0x50}, {0xB9, 0x70}, {0xBA, 0x62}, {0xBD, 0x7A}, {0xC0, 0xA6},
    {0xC1, 0xC3}, {0xC2, 0x6C}, {0xC3, 0x75}, {0xC4, 0x66}, {0xC5, 0x78}, {0xC6, 0x6A},
    {0xC7, 0x23}, {0xC9, 0xBC}, {0xCE, 0x51}, {0xCF, 0x71}, {0xD4, 0x25}, {0xD7, 0xA1},
    {0xD8, 0xD8}, {0xE1, 0xD7}, {0xE3, 0x57}, {0xE4, 0x65}, {0xE5, 0xC2}, {0xE7, 0x59},
    {0xE9, 0xC1}, {0xEA, 0x53}, {0xEB, 0x44}, {0xEC, 0x46}, {0xED, 0x47}, {0xEE, '*'},
    {0xEF, 0x4A}, {0xF0, 0xF1}, {0xF1, 0x4C}, {0xF2, 0xF0}, {0xF3, 0xD1}, {0xF4, 0x58},
    {0xF5, 0xE1}, {0xF6, 0x6E}, {0xF7, 0xD0}, {0xFA, 0x68}, {0xFB, 0x6B}, {0xFC, 0xD1},
    {0xFD, 0xA2}, {0xFE, 0x58},
};

// The fill has to come first, as the later assignments overwrite it; bytes not mentioned stay
// plain. Apart from the plain and special classes, a class value is also the symbol font code that
// ShowMathText passes on, so changing one changes the glyph shown.
constexpr std::array<uint8_t, BYTE_VALUES> MakeClassTable() {
    std::array<uint8_t, BYTE_VALUES> table{};
    table.fill(CHAR_PLAIN);
    table['-'] = CHAR_MINUS;
    table['\''] = CHAR_SPECIAL;
    for (const auto& [byte, cls] : UPPER_CLASSES) {
        table[byte] = cls;
    }
    return table;
}
constexpr std::array<uint8_t, BYTE_VALUES> CLASS_TABLE = MakeClassTable();

// Special marks measured in the run's font as another byte.
constexpr char DOLLAR_SHOWN_AS = static_cast<char>(0x80);
constexpr char MARK_82 = static_cast<char>(0x82);
constexpr char MARK_85 = static_cast<char>(0x85);
constexpr char TIMES_SIGN = static_cast<char>(0xB4);
// What the marks 82 and 85 show when drawn.
constexpr char MARK_82_SHOWN = static_cast<char>(0xA3);
constexpr char MARK_85_SHOWN = static_cast<char>(0xA2);

// Levels outside the range use the nearest font instead of reading past the table.
size_t LevelIndex(int32_t level) {
    return static_cast<size_t>(std::clamp(level, 0, SIZE_LEVELS - 1));
}

int32_t Width(std::string_view text, int32_t font) {
    return PlainTextWidth(text, font);
}

// Math text as it is shown: runs of plain bytes in the run's font, and between them one
// byte each that is a special mark, a prime of the symbol font or another symbol. Each is
// told whether the byte before it was a prime.
template <class Shower>
void ShowMathText(std::string_view text, Shower& show) {
    // Start of the plain bytes not yet handed over. For "ab-c" the shower receives the run "ab",
    // the symbol for the minus, then the run "c".
    size_t runStart = 0;
    bool prime = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        const uint8_t cls = CharClass(byte);
        if (cls == CHAR_PLAIN) {
            prime = false;
            continue;
        }
        // The pending run goes out before the mark to keep the order on screen. Between two
        // adjacent marks it is empty, which the showers must accept.
        show.run(text.substr(runStart, i - runStart));
        runStart = i + 1;
        if (cls == CHAR_SPECIAL) {
            show.special(text[i], prime);
            // A prime can arrive as a special byte or through the SYMBOL_PRIME class, and both set
            // the flag, so a sequence that mixes them is still spaced as one.
            prime = byte == static_cast<uint8_t>(MATH_PRIME);
        } else if (cls == SYMBOL_PRIME) {
            show.prime(prime);
            prime = true;
        } else {
            show.symbol(static_cast<char>(cls));
            prime = false;
        }
    }
    show.run(text.substr(runStart));
}

// Measures one special mark; prime tells whether the byte before was a prime.
int32_t SpecialWidth(char byte, int32_t runFont, int32_t symbolFont, int32_t patternFont,
                     bool prime) {
    switch (byte) {
    case MATH_PRIME: {
        const int32_t w = Width(std::string(1, static_cast<char>(SYMBOL_PRIME)), symbolFont);
        // The first prime of a sequence takes two glyph widths and the following ones a single
        // width: three primes of width 3 take 6 + 3 + 3 = 12.
        return prime ? w : 2 * w;
    }
    case DOLLAR_SHOWN_AS:
        return Width(std::string(1, DOLLAR_SHOWN_AS), runFont);
    case MARK_82:
    case MARK_85:
        return Width(std::string(1, MARK_82), runFont);
    case MATH_EXPONENT_MARK:
        return Width(std::string{TIMES_SIGN, '1', '0'}, symbolFont);
    case MATH_PLACEHOLDER_MARK:
        return Width("?", patternFont);
    case MATH_HBAR:
        // The stroke is drawn across the letter and adds no width; DrawHBar advances by the same
        // amount.
        return Width("h", runFont);
    default:
        // 0x83, 0x84 and 0x86 take no room.
        return 0;
    }
}

} // namespace

// The table has an entry for all 256 values, so no range check is needed. Callers must convert a
// char to unsigned first, as ShowMathText does.
uint8_t CharClass(uint8_t byte) {
    return CLASS_TABLE[byte];
}

// Empty text returns before the pane is looked at, so measuring nothing without a pane is valid.
// Other text without a pane trips the check and counts as 0 wide.
int32_t PlainTextWidth(std::string_view text, int32_t font) {
    if (text.empty()) {
        return 0;
    }
    if (_drawPane == nullptr) {
        QV_CHECK(false, "MathTextWidth");
        return 0;
    }
    return _drawPane->stringWidth(text, font);
}

int32_t MathTextWidth(int32_t level, const LevelFonts& fonts, std::string_view text) {
    const size_t l = LevelIndex(level);
    struct Measurer {
        int32_t runFont = 0;
        int32_t symbolFont = 0;
        int32_t patternFont = 0;
        int32_t width = 0;
        void run(std::string_view text) { width += Width(text, runFont); }
        void special(char byte, bool afterPrime) {
            width += SpecialWidth(byte, runFont, symbolFont, patternFont, afterPrime);
        }
        void prime(bool afterPrime) {
            const int32_t w = Width(std::string(1, static_cast<char>(SYMBOL_PRIME)), symbolFont);
            width += afterPrime ? w : 2 * w;
        }
        // The extra pixel after a symbol matches the one Drawer::symbol passes to DrawCode; change
        // them together, or drawn text will no longer fit its measured width.
        void symbol(char code) { width += Width(std::string(1, code), symbolFont) + 1; }
    } measure{fonts[l], _symbolFonts[l], _patternFonts[l]};
    ShowMathText(text, measure);
    return measure.width;
}

// On entry left, top and baseline give the position; on return the box surrounds the text. With
// top 0, baseline 0, q 4, ascent 12 and descent 3, y is 4, so top becomes -8, bottom 7 and
// baseline 8.
void MathTextBox(int32_t level, const LevelFonts& fonts, std::string_view text, TextBox& box) {
    box.right = box.left + MathTextWidth(level, fonts, text);
    const int32_t resolution = _drawPane != nullptr ? _drawPane->resolution : 0;
    const FontLineMetrics metrics = oFontMetrics(fonts[LevelIndex(level)], resolution);
    const int32_t q = QuarterFontPx(level);
    const int32_t y = box.top + box.baseline + q;
    box.top = y - metrics.ascent;
    box.bottom = y + metrics.descent;
    // Leaves out q because top + baseline + q must give y again: -8 + 8 + 4 = 4. DrawMathText
    // relies on that sum, and a second call with the same box leaves it in place.
    box.baseline = metrics.ascent - q;
    box.second = metrics.ascent;
}

namespace {

// Where a text is drawn and how far it has got.
struct TextPen {
    // Held by reference, so the port must outlive the pen. The draw helpers below start at x and
    // leave it where the next piece begins.
    oGraphPort& port;
    int32_t x = 0;
    int32_t y = 0;
    int32_t runFont = 0;
    int32_t symbolFont = 0;
    int32_t patternFont = 0;
};

void DrawRun(TextPen& pen, std::string_view run) {
    if (run.empty()) {
        return;
    }
    pen.port.drawString(run, pen.runFont, pen.x, pen.y);
    pen.x += Width(run, pen.runFont);
}

void DrawCode(TextPen& pen, char code, int32_t font, int32_t extra) {
    const std::string text(1, code);
    pen.port.drawString(text, font, pen.x, pen.y);
    pen.x += Width(text, font) + extra;
}

void DrawPrime(TextPen& pen, bool afterPrime) {
    const std::string prime(1, static_cast<char>(SYMBOL_PRIME));
    const int32_t w = Width(prime, pen.symbolFont);
    const int32_t s = afterPrime ? w : 2 * w;
    // Half the advance is left before the glyph: with width 3, a first prime is drawn 3 pixels in
    // and a following one 1 pixel in.
    pen.port.drawString(prime, pen.symbolFont, pen.x + s / 2, pen.y);
    pen.x += s;
}

void DrawHBar(TextPen& pen, int32_t level) {
    const int32_t f = FontPx(level);
    const int32_t w = Width("h", pen.runFont);
    const int32_t x = pen.x;
    pen.port.drawString("h", pen.runFont, x, pen.y);
    // The added 1 keeps the stroke visible at small sizes, where the division gives 0.
    pen.port.startLine(f / (2 * RESOLUTION_POINTS) + 1);
    // The stroke rises to the right over the left half of the letter: with f 16 it runs from 8 to
    // 12 pixels above the baseline.
    pen.port.moveTo(x, pen.y - f / 2);
    pen.port.lineTo(x + w / 2, pen.y - 3 * f / 4);
    pen.port.endLine();
    pen.x += w;
}

void DrawSpecial(TextPen& pen, char byte, int32_t level, bool afterPrime) {
    switch (byte) {
    case MATH_PRIME:
        DrawPrime(pen, afterPrime);
        return;
    case DOLLAR_SHOWN_AS:
        pen.port.drawString("$", pen.runFont, pen.x, pen.y);
        pen.x += Width(std::string(1, DOLLAR_SHOWN_AS), pen.runFont) + 1;
        return;
    case MARK_82:
        DrawCode(pen, MARK_82_SHOWN, pen.runFont, 1);
        return;
    case MARK_85:
        DrawCode(pen, MARK_85_SHOWN, pen.runFont, 1);
        return;
    case MATH_EXPONENT_MARK: {
        const std::string mark{TIMES_SIGN, '1', '0'};
        pen.port.drawString(mark, pen.symbolFont, pen.x, pen.y);
        pen.x += Width(mark, pen.symbolFont);
        return;
    }
    case MATH_PLACEHOLDER_MARK:
        pen.port.drawString("?", pen.patternFont, pen.x, pen.y);
        pen.x += Width("?", pen.patternFont);
        return;
    case MATH_HBAR:
        DrawHBar(pen, level);
        return;
    default:
        // Marks without a case draw nothing and leave the pen in place, in keeping with the width
        // of 0 that SpecialWidth gives them.
        return;
    }
}

} // namespace

void DrawMathText(int32_t level, const LevelFonts& fonts, std::string_view text,
                  const TextBox& box) {
    // Without a port the check is tripped and nothing is drawn.
    if (_curPort == nullptr) {
        QV_CHECK(false, "DrawMathText");
        return;
    }
    const size_t l = LevelIndex(level);
    // The level is carried beside the pen because the barred h derives its stroke from the font
    // size, not from a font number.
    struct Drawer {
        TextPen pen;
        int32_t level = 0;
        void run(std::string_view text) { DrawRun(pen, text); }
        void special(char byte, bool afterPrime) { DrawSpecial(pen, byte, level, afterPrime); }
        void prime(bool afterPrime) { DrawPrime(pen, afterPrime); }
        void symbol(char code) { DrawCode(pen, code, pen.symbolFont, 1); }
    } draw{{*_curPort, box.left, box.top + box.baseline + QuarterFontPx(level), fonts[l],
            _symbolFonts[l], _patternFonts[l]},
           level};
    ShowMathText(text, draw);
}

} // namespace qv

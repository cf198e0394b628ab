// Layout and drawing of the text elements: words, pseudo-characters and pictures.

#include <algorithm>
#include <array>
#include <string>

#include "base/assert_log.h"
#include "editor/layout.h"
#include "editor/text_items.h"
#include "framework/font_metrics.h"
#include "framework/graph_port.h"
#include "framework/measure_port.h"
#include "framework/postscript_port.h"
#include "x11/font_table.h"
#include "x11/pixmap.h"

namespace qv {

namespace {

// Below this a doubled size stays inside the size range.
constexpr int32_t DOUBLE_SIZE_LIMIT = LARGEST_TEXT_SIZE / 2;
// Far above any size a font is drawn at, far below what the pixel arithmetic can hold.
constexpr int32_t MAX_POINT_SIZE = 32767;
// The count must match the table: missing points would be filled with zeros and pull the outline
// to the box's top left corner. ePseudo::draw joins the points in table order, so reordering them
// changes the shape.
constexpr int32_t SCRIPT_L_POINTS = 32;
// The outline of the script l, in 64ths of its box.
constexpr std::array<std::array<int32_t, 2>, SCRIPT_L_POINTS> SCRIPT_L{{
    {0, 55},  {32, 44}, {56, 31}, {64, 23}, {64, 14}, {60, 6},  {49, 1},  {40, 0},
    {28, 0},  {19, 2},  {12, 9},  {5, 23},  {7, 37},  {14, 50}, {29, 61}, {44, 64},
    {32, 61}, {20, 50}, {13, 37}, {11, 23}, {16, 9},  {22, 2},  {31, 0},  {25, 2},
    {20, 9},  {17, 23}, {19, 37}, {24, 50}, {38, 61}, {47, 64}, {56, 64}, {64, 60},
}};

// Without an edit pane there is nothing to measure with, and text counts as zero wide.
int32_t textWidth(std::string_view text, int32_t font) {
    return _editPane != nullptr ? _editPane->stringWidth(text, font) : 0;
}

// The font-wide metrics the element is laid out with.
void applyLineMetrics(eChar& item, int32_t font) {
    // Vertical values count down from the box's top. An ascent of 12, descent of 4 and half height
    // of 3 give a bottom of 16, a baseline of 12 and a reference line of 9. The font's height also
    // replaces the size that layoutText stored.
    const FontLineMetrics m = oFontMetrics(font, eResolution());
    item.size = m.height;
    item.referenceLine = m.ascent - m.halfHeight;
    item.boxBottom = m.ascent + m.descent;
    item.textBaseline = m.ascent;
}

void measureModeAdjustment(eChar& item) {
    if (item.measureMode == 0) {
        return;
    }
    item.textBaseline -= item.referenceLine;
    item.boxBottom = item.textBaseline;
    item.referenceLine = 0;
}

bool isItalic(const TextStyle& style) {
    return style.fields[FIELD_ITALIC] == FIELD_ON;
}

} // namespace

// The common first step of the text layouts. It lays the element's style over the surrounding
// _layoutStyle, settles size and italics, and stores fontIndex and measureMode. The box is left at
// zero for the caller to fill in, and the final style is returned so that a caller can look up
// another font from it.
TextStyle eChar::layoutText() {
    TextStyle l = _layoutStyle;
    tsApplyStyle(l, textStyle());
    // A size read from a file can be any number; the pixel size is computed in range.
    l.size = std::clamp(l.size, 0, MAX_POINT_SIZE);
    if (eDrawOption(OPTION_DOUBLE)) {
        l.size = l.size < DOUBLE_SIZE_LIMIT ? 2 * l.size : LARGEST_TEXT_SIZE;
    }
    const uint8_t mode = l.italicMode();
    // Italics are dropped here for non-letters in modes above 2, and for undeclared names in the
    // declared-letters mode. This has to happen before the font lookup, which picks the face from
    // the style.
    if ((mode > 2 && !isLetter()) || (mode == ITALIC_LETTERS_DECLARED && isUndeclaredName())) {
        l.fields[FIELD_ITALIC] = FIELD_OFF;
    }
    const int32_t r = eResolution();
    const int32_t font = xFontIndexForStyle(&l);
    // Adding half the divisor rounds the pixel size to the nearest whole number instead of down.
    setLaidOut(0, 0, 0, 0, (r * l.size + RESOLUTION_POINTS / 2) / RESOLUTION_POINTS);
    // fontIndex is a byte in which FONT_INDEX_NONE means no font, so a failed or too large index
    // becomes font 0 and the text can still be drawn.
    fontIndex = font >= 0 && font < FONT_INDEX_NONE ? static_cast<uint8_t>(font) : 0;
    measureMode = l.measureMode();
    return l;
}

// A plain element takes the font's height but has no width.
void eChar::layout() {
    layoutText();
    applyLineMetrics(*this, fontIndex);
    boxRight = 0;
}

void eChar::draw() {
}

void eChar::selectionRect(const eSelection& /*selection*/) const {
    // A text element is selected through its string.
    QV_CHECK(false, "CharGHA");
}

// In measure mode the box follows the ink of this text; otherwise it takes the font-wide line
// metrics and the advance width, so words in one font get equal heights.
void eWord::layout() {
    layoutText();
    if (measureMode != 0) {
        oZone ink;
        const int32_t ascent =
            _editPane != nullptr ? _editPane->measureString(text(), fontIndex, ink) : 0;
        const FontLineMetrics m = oFontMetrics(fontIndex, eResolution());
        // Ink that starts left of the origin is pushed back into the box: an ink.left of -2 gives
        // an xOffset of 2, and draw begins two pixels further right.
        xOffset = ink.left < 0 ? -ink.left : 0;
        boxRight = ink.right - ink.left + xOffset;
        boxBottom = ink.bottom;
        textBaseline = ascent;
        // Short ink could put the reference line above the box, so it stops at zero.
        referenceLine = std::max(0, ascent - m.halfHeight);
        boxLeft = 0;
    } else {
        applyLineMetrics(*this, fontIndex);
        boxRight = textWidth(text(), fontIndex);
        xOffset = 0;
    }
    // A prime after an f gets room: the f leans over it.
    if (!text().empty() && text().front() == '\'' && !_prevWordText.empty() &&
        _prevWordText.front() == 'f') {
        // Adding the same amount to xOffset and boxRight moves the mark to the right without
        // cutting off its end. The test looks at the first character of both words, so any earlier
        // word starting with f counts.
        const int32_t prime = textWidth("'", fontIndex);
        xOffset += prime;
        boxRight += prime;
    }
    // The next word laid out reads this, so the result depends on words being laid out in reading
    // order.
    _prevWordText = std::string(text());
}

// Uses the same xOffset as layout, charX and getInkExtent; changing it in one place would separate
// the glyphs from their caret positions.
void eWord::draw() {
    if (fontIndex == FONT_INDEX_NONE || _editPort == nullptr) {
        return;
    }
    if (isAsian()) {
        _editPort->drawAsianString(text(), fontIndex, _drawRect.left + xOffset,
                                   _drawRect.top + _drawRect.textBaseline);
        return;
    }
    _editPort->drawString(text(), fontIndex, _drawRect.left + xOffset,
                          _drawRect.top + _drawRect.textBaseline);
}

// Gives the x of the boundary before character i. The ends return the box edges, so selecting a
// whole word also covers the room made by xOffset. With boxLeft 10, xOffset 2 and a first
// character 7 wide, boundary 1 is at 19.
int32_t eWord::charX(int32_t i) const {
    if (i <= 0) {
        return boxLeft;
    }
    if (i >= length()) {
        return boxRight;
    }
    return boxLeft + xOffset + textWidth(text().substr(0, static_cast<size_t>(i)), fontIndex);
}

void eWord::selectionRect(const eSelection& selection) const {
    // charX counts from the word's placed left; _drawRect holds it in the pane.
    const int32_t origin = _drawRect.left - boxLeft;
    int32_t left = origin + charX(selection.start);
    int32_t right = origin + charX(selection.end);
    // A selection made backwards has its start to the right of its end.
    if (left > right) {
        std::swap(left, right);
    }
    _drawRect.left = left;
    _drawRect.right = right;
}

void eWord::getInkExtent(int32_t& left, int32_t& right, int32_t& extra) const {
    int32_t first = 0;
    int32_t advance = 0;
    int32_t third = 0;
    if (_editPane != nullptr) {
        _editPane->stringExtent(text(), fontIndex, &first, &advance, &third);
    }
    left = first + xOffset;
    right = advance + xOffset;
    extra = third + xOffset;
}

// Starts from the font's line metrics, then sets the width by code. In measure mode the box is
// finally cut down to the part below the reference line, except for the codes that clear adjust
// because they need their height.
void ePseudo::layout() {
    TextStyle l = layoutText();
    int32_t font = fontIndex;
    applyLineMetrics(*this, font);
    bool adjust = true;
    switch (code) {
    case PSEUDO_SPACE:
        boxRight = textWidth(" ", font);
        break;
    case PSEUDO_THIN_SPACE:
        // A quarter of a space, rounded to nearest and at least one pixel: widths of 5 and 6 give
        // 1 and 2, and a width of 1 still gives 1.
        boxRight = std::max(1, (textWidth(" ", font) + 2) / 4);
        break;
    case PSEUDO_TAB:
        boxRight = textWidth("\t    ", font);
        break;
    case PSEUDO_HBAR: {
        adjust = false;
        // A symbol font shows a Greek letter at the position of h, so the letter is taken from
        // Times. fontIndex is updated as well, because draw uses it.
        if (l.name() == "Symbol" || l.name() == "Cymbol") {
            l.setName("Times");
            font = xFontIndexForStyle(&l);
            fontIndex = font >= 0 && font < FONT_INDEX_NONE ? static_cast<uint8_t>(font) : 0;
        }
        if (measureMode != 0 && _editPane != nullptr) {
            oZone ink;
            _editPane->measureString("h", fontIndex, ink);
            boxRight = ink.right - ink.left;
        } else {
            boxRight = textWidth("h", fontIndex);
            boxBottom = textBaseline;
        }
        break;
    }
    case PSEUDO_SCRIPT_L:
        adjust = false;
        // The width comes from the full height, so it must be computed before the bottom is raised
        // to the baseline. A height of 16 and a baseline of 12 give 4, plus 3 for the slant when
        // italic.
        boxRight = boxBottom / 4 + (isItalic(l) ? textBaseline / 4 : 0);
        boxBottom = textBaseline;
        break;
    default:
        boxRight = size;
        adjust = code != '-' && code != '/' && code != '\\' && code != '|';
        break;
    }
    if (adjust) {
        measureModeAdjustment(*this);
    }
}

void ePseudo::draw() {
    if (_editPort == nullptr) {
        return;
    }
    const eDrawBox& b = _drawRect;
    const bool shown = eDrawOption(OPTION_STRUCTURE) || eDrawOption(OPTION_RULER);
    switch (code) {
    case '-':
    case '/':
    case '\\':
    case '|': {
        // Three dots an eighth of the size wide run through the box's centre. The factors a and
        // bdir choose the direction: '-' steps right, '|' down, '/' right and up, '\\' right and
        // down. For '-' with size 24 in a box from 0 to 24, d is 3 and sx is 7, so the dots start
        // at 3, 10 and 17.
        const int32_t d = (size + 4) / 8;
        const int32_t a = code == '|' ? 0 : 1;
        const int32_t bdir =
            code == '-' || code == '|' ? (code == '|' ? 1 : 0) : (code == '/' ? -1 : 1);
        const int32_t sx = a * (b.right - b.left - 3 * d) / 2;
        const int32_t sy = bdir * (b.bottom - b.top - 3 * d) / 2;
        const int32_t x = (b.left + b.right - d) / 2 - sx;
        const int32_t y = (b.top + b.bottom - d) / 2 - sy;
        _editPort->startLine(d);
        for (int32_t k = 0; k < 3; ++k) {
            _editPort->dotAt(x + k * sx, y + k * sy);
        }
        _editPort->endLine();
        break;
    }
    case PSEUDO_TAB:
        if (shown) {
            const int32_t scale = std::max(1, _editPort->scale);
            const int32_t y = b.top + b.referenceLine + eGap(2);
            eStroke(scale, b.left + scale, y, b.right - 2 * scale, y);
        }
        break;
    case PSEUDO_SPACE:
    case PSEUDO_THIN_SPACE:
        if (shown) {
            const int32_t r = ePaneResolution();
            // The dot for a full space is twice as wide as that for a thin one, 6 against 3 at a
            // resolution of 96, and never less than one pixel.
            const int32_t w = std::max(code == PSEUDO_SPACE ? r / 16 : r / 32, 1);
            _editPort->startLine(w);
            _editPort->dotAt((b.left + b.right - w) / 2, b.top + b.referenceLine);
            _editPort->endLine();
        }
        break;
    case PSEUDO_HBAR: {
        _editPort->drawString("h", fontIndex, b.left, b.top + b.textBaseline);
        int32_t il = 0;
        int32_t ir = 0;
        int32_t ie = 0;
        getInkExtent(il, ir, ie);
        // The bar rises from half to a quarter of the reference line's depth and ends at the
        // middle of the ink. With il 0, ir 12 and a reference line of 8 it runs from (0, 4) to (6,
        // 2).
        eStroke(std::max((size + 16) / 32, 1), b.left + il / 4, b.top + b.referenceLine / 2,
                b.left + (il + ir) / 2, b.top + b.referenceLine / 4);
        break;
    }
    case PSEUDO_SCRIPT_L: {
        const bool italic =
            isItalic(tsUnpacked(style)) || (tsUnpacked(style).italicMode() == ITALIC_ON);
        const bool bold = tsUnpacked(style).fields[FIELD_BOLD] == FIELD_ON;
        // The pen is 3/128 of the size, rounded and at least 1, so a size of 64 gives 2, or 4 in
        // bold.
        int32_t p = std::max((3 * size + 64) / 128, 1);
        if (bold) {
            p *= 2;
        }
        const int32_t h = b.bottom - b.top - p;
        // Taking off the pen width keeps the stroke inside the box, and the italic part reserves
        // the room that layout added for the slant.
        const int32_t w = b.right - b.left - p - (italic ? (b.bottom - b.top) / 4 : 0);
        _editPort->startLine(p);
        for (size_t i = 0; i < SCRIPT_L.size(); ++i) {
            const int32_t xi = SCRIPT_L[i][0];
            const int32_t yi = SCRIPT_L[i][1];
            // Table values are scaled from 64ths with rounding. The slant falls from a quarter of
            // h at the top to nothing at the bottom: with h 64, points at yi 0, 32 and 64 move
            // right by 16, 8 and 0.
            const int32_t x = b.left + (xi * w + 32) / 64 + (italic ? (64 - yi) * h / 256 : 0);
            const int32_t y = b.top + (yi * h + 32) / 64;
            if (i == 0) {
                _editPort->moveTo(x, y);
            } else {
                _editPort->lineTo(x, y);
            }
        }
        _editPort->endLine();
        break;
    }
    default:
        break;
    }
}

// The two letter-like codes are measured as text; other codes report their laid-out box as ink.
void ePseudo::getInkExtent(int32_t& left, int32_t& right, int32_t& extra) const {
    if ((code == PSEUDO_HBAR || code == PSEUDO_SCRIPT_L) && _editPane != nullptr) {
        const char letter[] = {code, '\0'};
        int32_t first = 0;
        int32_t advance = 0;
        int32_t third = 0;
        _editPane->stringExtent(letter, fontIndex, &first, &advance, &third);
        left = first;
        right = advance;
        extra = third;
        return;
    }
    left = 0;
    right = boxWidth();
    extra = 0;
}

// Walks the tree down to its text elements and requests the font each one uses. Layout must have
// run before, since that is what sets fontIndex.
void eCollectPostScriptFonts(const eExpr& item) {
    if (const auto* text = dynamic_cast<const eChar*>(&item)) {
        if (text->fontIndex != FONT_INDEX_NONE && !item.isPicture()) {
            oPSDownloadFonts(text->fontIndex);
        }
        return;
    }
    for (int32_t i = 0; i < item.slotCount(); ++i) {
        if (const eExpr* child = item.getSlot(i)) {
            eCollectPostScriptFonts(*child);
        }
    }
}

// Without a picture the box is empty. A picture that states no resolution counts as being at the
// port's, so it is not scaled.
void eUFO::layout() {
    layoutText();
    const int32_t w = picture != nullptr ? picture->width : 0;
    const int32_t h = picture != nullptr ? picture->height : 0;
    const int32_t pictureResolution =
        picture != nullptr && picture->resolution > 0 ? picture->resolution : eResolution();
    boxRight = w;
    boxBottom = h;
    textBaseline = 0;
    // A picture of another resolution is laid out at the port's.
    const double f = static_cast<double>(eResolution()) / pictureResolution;
    // The tolerance absorbs floating-point error, so equal resolutions skip the truncating
    // conversion and draw can copy the pixels unscaled. A picture 200 wide at resolution 144
    // becomes 100 wide at 72.
    if (f - 1 > 0.0001 || 1 - f > 0.0001) {
        boxRight = static_cast<int32_t>(boxRight * f);
        boxBottom = static_cast<int32_t>(boxBottom * f);
        textBaseline = static_cast<int32_t>(textBaseline * f);
    }
    referenceLine = textBaseline - size / 4;
}

void eUFO::draw() {
    if (picture == nullptr || _editPort == nullptr) {
        return;
    }
    // Pixels are copied one to one when the box has the picture's exact size, and otherwise
    // stretched to fill it.
    if (_drawRect.right - _drawRect.left == picture->width &&
        _drawRect.bottom - _drawRect.top == picture->height) {
        _editPort->restorePix(_drawRect.left, _drawRect.top, *picture);
        return;
    }
    const oZone zone{_drawRect.left, _drawRect.top, _drawRect.right, _drawRect.bottom, 0, 0};
    _editPort->restoreStretch(zone, *picture, 0);
}

} // namespace qv

/*
 * Draws the palette inside its window, tracks presses on it and sends the code of the button
 * released on as a command. The functions share _palette, whose large flag selects cell sizes,
 * fonts, pictures and the table of sub-palettes, so it has to be set before any of these are
 * built. kOpenPalette does that, fills the grids, makes the window and lets RebuildPalettes add
 * the keys of the notebook's names. Changes of size or kind wait in the pending flag until
 * kApplyPaletteChange destroys the window and opens another. Grids are counted in cells, and
 * become pane coordinates only through the current metrics.
 */
#include "display/palette_window.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "base/string_resources.h"
#include "display/comment_styles.h"
#include "display/palette_keys.h"
#include "display/settings_apply.h"
#include "editor/palette_info.h"
#include "editor/palette_pictures.h"
#include "editor/style_cell.h"
#include "editor/style_gather.h"
#include "editor/text_style.h"
#include "framework/colour.h"
#include "framework/owned.h"
#include "gen/rids.h"
#include "math/command_dispatcher.h"
#include "math/symbol_chars.h"
#include "notebook/notebook.h"
#include "x11/font_table.h"
#include "x11/graphics.h"
#include "x11/menus.h"
#include "x11/window.h"
#include "x11/window_port.h"

namespace qv {

// The state of the one palette. Its window and pane pointers are set by kOpenPalette and cleared
// by ~PalettePane, so a null pane means there is nothing to draw on.
PaletteState _palette;

namespace {

constexpr int32_t HIGH_SHIFT = 8;
constexpr int32_t LOW_BYTE = 0xFF;
// Codes up to here are character keys, with the character in the low byte.
constexpr int32_t CHAR_KEY_LAST = 0x3FFF;
constexpr int32_t STYLED_KEY_FIRST = 0x1000;
// The high byte of a styled key less this bias is its stored style: 0x1241 gives 0x12 - 16 = 2, so
// entry 2 and the character 0x41. The mask wraps the result, so 0x30 leads back to entry 0.
constexpr int32_t KEY_STYLE_BIAS = 16;
constexpr int32_t KEY_STYLE_MASK = 31;
constexpr int32_t DIGIT_PAIR = 0x49;
constexpr int32_t SIGN_PAIR = 0x490A;
constexpr int32_t KEY_E = 0x5330;
constexpr int32_t PATTERN_KEY = 0x55;
constexpr int32_t VARIABLE_KEY = 0x56;
constexpr int32_t STYLE_KEY = 0x60;
constexpr int32_t TOGGLE = 0x62;
constexpr int32_t STYLE_CELL = 0x6400;
constexpr int32_t COLOUR_KEY = 0x67;
constexpr int32_t SUB_PALETTE = 0x68;
constexpr int32_t LABEL = 0x69;
constexpr int32_t TOGGLE_RULERS = 0x6203;
constexpr int32_t TOGGLE_SIMPLIFY = 0x6208;
constexpr int32_t TOGGLE_CASING = 0x6209;
// The labels' texts follow one another in the interface file.
constexpr int32_t LABEL_TEXT_LAST = 6;
// The sub-palette's pop-up triangle, in units of the normal size.
constexpr int32_t TRIANGLE_UNITS = 5;
// Labels fit their one-cell row.
constexpr int32_t LABEL_POINTS = 6;
constexpr int32_t LARGE_LABEL_POINTS = 12;
constexpr int32_t NAME_POINTS = 10;
constexpr int32_t LARGE_NAME_POINTS = 16;
constexpr uint8_t BOLD = 1;
// The cell margin of a variables key, as the notebook's display metrics give it.
constexpr int32_t NAME_MARGIN = 3;

constexpr oColor LIGHT_EDGE{255, 255, 255, 255};
constexpr oColor DARK_EDGE{110, 112, 120, 255};
constexpr oColor FRAME{40, 40, 48, 255};
constexpr oColor INK{16, 16, 24, 255};
constexpr oColor LABEL_BACK{70, 80, 104, 255};
constexpr oColor LABEL_INK{255, 255, 255, 255};
// Displays of at most this many colour levels show only the plain colours; up to the second
// bound the texts stay plain.
constexpr int32_t PLAIN_LEVELS = 3;
constexpr int32_t PLAIN_TEXT_LEVELS = 5;
constexpr int32_t OFF_BUTTON_SQUARE = 4;

// The colours for the drawing at hand (the display's level and the request can change
// between drawings); kept, so that a drawing call can take a colour's address.
const PaletteColours& colours() {
    // There is one object for all callers, and each call overwrites it. A reference kept from an
    // earlier call shows the newest values.
    static PaletteColours current;
    current = kPaletteColours(_colorLevels, _palette.plainColours);
    return current;
}

int32_t high(int32_t code) {
    return code >> HIGH_SHIFT;
}

// Only the large flag counts here, not the palette's kind, so kinds of the same size share one set
// of metrics.
PaletteMetrics metrics() {
    return kPaletteMetrics(_palette.large ? PALETTE_LARGE_FIRST : 1);
}

void send(int32_t code) {
    DoCommand(code);
}

// Turns a block of cells into pane coordinates. With cells 10 wide, a block 3 columns wide at
// column 2 runs from origin.x + 20 to origin.x + 50, which is also the left edge of the next
// button.
oZone cellZone(const PaletteMetrics& m, oPoint origin, const CellBlock& b) {
    const int32_t w = m.cellWidth();
    return {origin.x + b.column * w,
            origin.y + b.row * m.h,
            origin.x + (b.column + b.columns) * w,
            origin.y + (b.row + b.rows) * m.h,
            0,
            0};
}

// Light lines on the top and left, dark ones on the bottom and right, the gap inside.
void raisedFrame(oGraphPort& port, const oZone& z, int32_t gap) {
    const oZone in{z.left + gap, z.top + gap, z.right - gap, z.bottom - gap, 0, 0};
    // In a zone this small the opposite edges would meet or cross, so it gets no frame.
    if (in.width() <= 2 * gap || in.height() <= 2 * gap) {
        return;
    }
    const PaletteColours& c = colours();
    port.paintZone({in.left, in.top, in.right, in.top + gap, 0, 0}, &c.light);
    port.paintZone({in.left, in.top, in.left + gap, in.bottom, 0, 0}, &c.light);
    // The dark edges come after the light ones and so take the two corners where both meet, bottom
    // left and top right.
    port.paintZone({in.left, in.bottom - gap, in.right, in.bottom, 0, 0}, &c.dark);
    port.paintZone({in.right - gap, in.top, in.right, in.bottom, 0, 0}, &c.dark);
}

void keyFace(oGraphPort& port, const oZone& z) {
    const PaletteColours& c = colours();
    if (c.plain) {
        // The face picture is in colour: a plain key is the background in a frame.
        port.paintZone(z, &c.face);
        port.frameZone(z, 1, &c.frame, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
        return;
    }
    port.stretchImage(rid_PaletteKeyFaceOEImage, z);
}

// A text centred in the zone with its baseline three quarters down.
void centredText(oGraphPort& port, const oZone& z, std::string_view text, int32_t font,
                 int32_t gap) {
    // The gap moves the text right and down from that place: in a zone 40 high with its top at 0
    // the baseline is at 30 plus the gap.
    const int32_t width = port.stringWidth(text, font);
    const int32_t x = z.left + (z.width() - width) / 2 + gap;
    const int32_t y = z.top + z.height() * 3 / 4 + gap;
    port.drawDeluxeString(text, font, x, y, &colours().ink, TransferMode::TM_COPY);
}

// The font of a character key: its stored style at the key size (half of it on the one-cell
// digit and "e" keys).
int32_t keyFontFor(int32_t code, bool oneRow = false) {
    size_t entry = STYLE_PLAIN;
    if (code >= STYLED_KEY_FIRST && code <= CHAR_KEY_LAST) {
        entry = static_cast<size_t>((high(code) - KEY_STYLE_BIAS) & KEY_STYLE_MASK);
    }
    // A copy, so that setting the size leaves the stored style as it is.
    TextStyle style = _storedStyles[entry];
    style.size = oneRow ? metrics().keyPoints / 2 : metrics().keyPoints;
    const int32_t font = xFontIndexForStyle(&style);
    // Index 0 counts as no font found, and the plain key font stands in.
    return font != 0 ? font : _palette.keyFont;
}

// Declared ahead because drawButton and drawSubPaletteCell call each other: the cell of a
// sub-palette shows one of that sub-palette's own buttons.
void drawButton(oGraphPort& port, const PaletteGrid& grid, const CellBlock& b,
                const PaletteCell& cell, const oZone& z);

void drawSubPaletteCell(oGraphPort& port, int32_t code, const oZone& z) {
    const PaletteMetrics m = metrics();
    const PaletteGrid* sub = kSubPalette(code);
    // The selected position may lie outside the grid, for instance when nothing is selected. Then
    // only the triangle is drawn.
    if (sub != nullptr && sub->contains(sub->selectedRow, sub->selectedColumn)) {
        const PaletteCell shown = sub->at(sub->selectedRow, sub->selectedColumn);
        if (const auto b = kButtonOf(*sub, sub->selectedRow, sub->selectedColumn)) {
            drawButton(port, *sub, *b, shown, z);
        }
    }
    // The triangle grows with the row height: 5 units at the normal size, 10 where rows are twice
    // as high. Its right angle sits in the bottom right corner, one gap in from both edges.
    const int32_t t = TRIANGLE_UNITS * m.h / kPaletteMetrics(1).h;
    const std::array<oPoint, 3> triangle = {oPoint{z.right - m.gap, z.bottom - m.gap - t},
                                            oPoint{z.right - m.gap, z.bottom - m.gap},
                                            oPoint{z.right - m.gap - t, z.bottom - m.gap}};
    port.paintPolygon(triangle, &colours().frame, TransferMode::TM_COPY, 0, 3);
}

void drawLabel(oGraphPort& port, int32_t code, const oZone& z) {
    const int32_t nn = code & LOW_BYTE;
    // The background is painted before any return, so a label without a text still shows as a bar.
    port.paintZone(z, &colours().labelBack);
    if (nn > LABEL_TEXT_LAST) {
        return;
    }
    const char* text = xGetResString(rid_GRAPHTitleString + nn);
    if (text == nullptr) {
        return;
    }
    const PaletteMetrics m = metrics();
    const int32_t width = port.stringWidth(text, _palette.labelFont);
    port.drawDeluxeString(text, _palette.labelFont, z.left + (z.width() - width) / 2,
                          z.bottom - m.gap * 2, &colours().labelInk, TransferMode::TM_COPY);
}

// Reads the copies that kPaletteRefreshCells takes from the settings, so the drawing matches the
// state that was last compared there.
bool toggleOn(int32_t code) {
    switch (code) {
    case TOGGLE_RULERS:
        return _palette.rulersOn;
    case TOGGLE_SIMPLIFY:
        return _palette.simplifyOn;
    case TOGGLE_CASING:
        return _palette.casingOn;
    default:
        return false;
    }
}

// Draws one button as two keys side by side. Code 0x4903 shows 3 and 4, since the low byte is the
// left digit. With an odd width the right key is the wider by one.
void drawDigitPair(oGraphPort& port, int32_t code, const oZone& z, int32_t gap) {
    const int32_t half = z.width() / 2;
    const oZone left{z.left, z.top, z.left + half, z.bottom, 0, 0};
    const oZone right{z.left + half, z.top, z.right, z.bottom, 0, 0};
    keyFace(port, left);
    keyFace(port, right);
    const int32_t font = keyFontFor(0, true);
    if (code == SIGN_PAIR) {
        centredText(port, left, "\xB1", font, gap);
        centredText(port, right, ".", font, gap);
        return;
    }
    const int32_t nn = code & LOW_BYTE;
    centredText(port, left, std::string(1, static_cast<char>('0' + nn)), font, gap);
    centredText(port, right, std::string(1, static_cast<char>('0' + nn + 1)), font, gap);
}

void drawButton(oGraphPort& port, const PaletteGrid& /*grid*/, const CellBlock& b,
                const PaletteCell& cell, const oZone& z) {
    const PaletteMetrics m = metrics();
    const int32_t code = cell.code;
    const int32_t h = high(code);
    // The "e" key lies outside the character range but is drawn the same way, so it is tested by
    // its full code before the tests on high bytes.
    if (code <= CHAR_KEY_LAST || code == KEY_E) {
        keyFace(port, z);
        DrawPaletteKey(port, z, code);
    } else if (h == DIGIT_PAIR) {
        drawDigitPair(port, code, z, m.gap);
    } else if (h == STYLE_KEY) {
        keyFace(port, z);
        // The remainder keeps the index inside the stored styles whatever the low byte is.
        const TextStyle& style =
            _storedStyles[static_cast<size_t>(code & LOW_BYTE) % STORED_STYLE_COUNT];
        TextStyle sized = style;
        sized.size = m.keyPoints;
        const int32_t font = xFontIndexForStyle(&sized);
        centredText(port, z, std::string(1, style.keyLetter), font != 0 ? font : _palette.keyFont,
                    m.gap);
    } else if (h == COLOUR_KEY) {
        const oColor colour = CommentCodeColour(static_cast<uint8_t>(code & LOW_BYTE));
        port.paintZone(z, &colour);
        raisedFrame(port, z, m.gap);
    } else if (h == SUB_PALETTE) {
        drawSubPaletteCell(port, code, z);
    } else if (h == LABEL) {
        drawLabel(port, code, z);
    } else if (code == STYLE_CELL) {
        tsDrawStyleCell(port, z, _palette.large);
        raisedFrame(port, z, m.gap);
    } else if (h == VARIABLE_KEY || h == PATTERN_KEY) {
        keyFace(port, z);
        DrawNamedPaletteKey(port, z, code);
    } else if (h == TOGGLE) {
        // The picture depends on whether the setting is on, so it is looked up at each drawing
        // instead of being taken from the cell.
        const int32_t picture = kPalettePicture(code, _palette.large, toggleOn(code));
        if (picture != 0) {
            port.stretchImage(picture, z);
        }
    } else {
        if (cell.picture != 0) {
            port.stretchImage(cell.picture, z);
        }
        // A button one row high is left without a frame.
        if (b.rows > 1) {
            raisedFrame(port, z, m.gap);
        }
    }
}

void drawPaletteGrid(oGraphPort& port, const PaletteGrid& grid, oPoint origin) {
    const PaletteMetrics m = metrics();
    port.eraseZone({origin.x, origin.y, origin.x + grid.columns * m.cellWidth(),
                    origin.y + grid.rows * m.h, 0, 0});
    for (int32_t r = 0; r < grid.rows; ++r) {
        for (int32_t c = 0; c < grid.columns; ++c) {
            const PaletteCell cell = grid.at(r, c);
            const auto b = kButtonOf(grid, r, c);
            // The cells of a wide or tall button all carry its code. Drawing from the top left
            // cell alone paints it once, and cells with code 0 stay as erased above.
            if (cell.code == 0 || !b || b->row != r || b->column != c) {
                continue;
            }
            drawButton(port, grid, *b, cell, cellZone(m, origin, *b));
        }
    }
}

oZone gridZone(const PaletteGrid& grid, oPoint origin) {
    const PaletteMetrics m = metrics();
    return {origin.x, origin.y, origin.x + grid.columns * m.cellWidth(), origin.y + grid.rows * m.h,
            0,        0};
}

// Hit boxes are relative to their grid, so the origin is added before they are compared with zones
// on the pane.
std::optional<oZone> shifted(const std::optional<PaletteHit>& hit, oPoint origin) {
    if (!hit) {
        return std::nullopt;
    }
    oZone z = hit->box;
    oZoneOffset(z, origin.x, origin.y);
    return z;
}

// Tracks a press on a sub-palette drawn at `origin`: the button under the pointer is
// inverted; the code of the button released on, unless it is the selected cell.
int32_t trackSubPalette(PalettePane& pane, const PaletteGrid& sub, oPoint origin) {
    const PaletteMetrics m = metrics();
    // The zone inverted at the moment, if there is one. Inverting twice restores the picture, so
    // each zone must be inverted once on entry and once on leaving, and this variable has to
    // follow each change.
    std::optional<oZone> shown;
    // Tracking starts with the selected button inverted, even if moving the sub-palette into the
    // pane has taken that button away from the pointer.
    if (const auto b = kButtonOf(sub, sub.selectedRow, sub.selectedColumn)) {
        shown = cellZone(m, origin, *b);
        pane.invertZone(*shown);
    }
    const auto under = [&](oPoint p) {
        return kPaletteHit(sub, m, {p.x - origin.x, p.y - origin.y}, false);
    };
    const auto follow = [&](oPoint p) {
        const std::optional<oZone> now = shifted(under(p), origin);
        // While the pointer stays on one button nothing may be inverted, or the highlight would
        // flip with each movement.
        if (now == shown) {
            return;
        }
        if (shown) {
            pane.invertZone(*shown);
        }
        shown = now;
        if (shown) {
            pane.invertZone(*shown);
        }
    };
    return pane.trackDrag(follow, [&](oPoint p) {
        // The release point can differ from the last point followed, so the highlight catches up
        // first and is then taken off.
        follow(p);
        if (shown) {
            pane.invertZone(*shown);
        }
        const auto hit = kPaletteHit(sub, m, {p.x - origin.x, p.y - origin.y}, true);
        // 0 means that nothing was chosen, and openSubPalette then sends no command.
        return hit ? hit->code : 0;
    });
}

// Shows a sub-palette over the main grid in the same pane, not in a window of its own, and returns
// once the press has ended.
void openSubPalette(PalettePane& pane, const PaletteHit& hit) {
    const PaletteGrid* sub = kSubPalette(hit.code);
    const auto pressed = kButtonOf(_palette.main, hit.row, hit.column);
    if (sub == nullptr || !pressed) {
        return;
    }
    // The style cell shows the style of the selection as it is now.
    tsComputeCurrentStyle();
    const oPoint origin = kSubPaletteOrigin(*sub, pressed->row, pressed->column);
    const oZone area = gridZone(*sub, origin);
    // Without a clip zone the sub-palette can cover buttons other than the one pressed.
    pane.clipToZone(nullptr);
    drawPaletteGrid(pane, *sub, origin);
    pane.frameZone({area.left - 1, area.top - 1, area.right + 1, area.bottom + 1, 0, 0}, 1,
                   &colours().frame, LineStyle::DASH_SOLID, TransferMode::TM_COPY);
    const int32_t code = trackSubPalette(pane, *sub, origin);
    // Taking the sub-palette away.
    pane.invalidate(nullptr);
    // The main grid is back on the pane before the command goes out. The command is also the last
    // step because it may lead to RebuildPalettes, which assigns new grids to the table that sub
    // points into.
    pane.redraw();
    if (code != 0) {
        send(code);
    }
}

void trackButton(PalettePane& pane, const PaletteHit& hit) {
    // Tells whether the button is inverted now. It starts true to match the inversion on the next
    // line, and the two change together from then on.
    bool inside = true;
    pane.invertZone(hit.box);
    const auto follow = [&](oPoint p) {
        if (oPtInZone(hit.box, p) != inside) {
            inside = !inside;
            pane.invertZone(hit.box);
        }
    };
    const int32_t released = pane.trackDrag(follow, [&](oPoint p) {
        follow(p);
        // The highlight is removed before the command is sent. A release outside the button sends
        // nothing.
        if (inside) {
            pane.invertZone(hit.box);
        }
        return inside ? 1 : 0;
    });
    if (released == 1) {
        send(hit.code);
    }
}

std::string paletteTitle() {
    const char* title = xGetResString(rid_PaletteFullTitleString);
    const char* version = xGetResString(rid_VersionString);
    // A std::string cannot be made from a null pointer, so a text that was not found counts as
    // empty.
    return std::string(title != nullptr ? title : "") + " " + (version != nullptr ? version : "");
}

KeySetLayout keySetLayout() {
    KeySetLayout layout;
    layout.metrics = metrics();
    // DrawNamedPaletteKey starts its text at the same margin, so the width reserved for a key
    // matches what is drawn in it.
    layout.margin = NAME_MARGIN * (_palette.large ? 2 : 1);
    // The order is that of the declaration kinds, since KeyPlacer takes the picture at kind - 1.
    // Both lists have to keep it.
    const std::array<int32_t, KEY_SET_KINDS> normal = {
        rid_ConstantOriginOEImage, rid_VariableOriginOEImage, rid_MLinearOriginOEImage,
        rid_DLinearOriginOEImage, rid_FunctionOriginOEImage};
    const std::array<int32_t, KEY_SET_KINDS> large = {
        rid_ConstantOrigin48OEImage, rid_VariableOrigin48OEImage, rid_MLinearOrigin48OEImage,
        rid_DLinearOrigin48OEImage, rid_FunctionOrigin48OEImage};
    layout.tabPictures = _palette.large ? large : normal;
    return layout;
}

void destroyWindow() {
    if (_palette.window != nullptr) {
        // The pointer is copied first because ~PalettePane clears _palette.window.
        oWindow* window = _palette.window;
        oDestroy(window);
    }
}

} // namespace

// Chooses the colours in three steps. With 2 levels everything is plain, with 4 the edges and
// label backgrounds are coloured but the texts plain, and with 256 all of them have their own
// colours. Asking for plain colours gives the first result at any level.
PaletteColours kPaletteColours(int32_t colourLevels, bool plain) {
    PaletteColours c;
    c.plain = plain || colourLevels <= PLAIN_LEVELS;
    if (c.plain) {
        c.face = DEFAULT_BACK_COLOR;
        c.light = DEFAULT_BACK_COLOR;
        c.dark = DEFAULT_FORE_COLOR;
        c.frame = DEFAULT_FORE_COLOR;
        c.ink = DEFAULT_FORE_COLOR;
        // A label shows the pane's colours swapped.
        c.labelBack = DEFAULT_FORE_COLOR;
        c.labelInk = DEFAULT_BACK_COLOR;
        return c;
    }
    c.face = DEFAULT_BACK_COLOR;
    c.light = LIGHT_EDGE;
    c.dark = DARK_EDGE;
    c.frame = FRAME;
    c.labelBack = LABEL_BACK;
    const bool plainText = colourLevels <= PLAIN_TEXT_LEVELS;
    c.ink = plainText ? DEFAULT_FORE_COLOR : INK;
    c.labelInk = plainText ? DEFAULT_BACK_COLOR : LABEL_INK;
    return c;
}

// The sizes follow the large flag, so it must hold its new value before this runs.
void kMakePaletteFonts() {
    const int32_t size = metrics().keyPoints;
    _palette.keyFont = xFontIndexFor("Times", size, 0);
    _palette.labelFont =
        xFontIndexFor("Helvetica", _palette.large ? LARGE_LABEL_POINTS : LABEL_POINTS, BOLD);
    _palette.nameFont = xFontIndexFor("Times", _palette.large ? LARGE_NAME_POINTS : NAME_POINTS, 0);
}

void SetPaletteFonts() {
    // The fonts are looked up once. kOpenPalette clears the flag, because another size needs other
    // fonts.
    if (!_palette.fontsResolved) {
        kMakePaletteFonts();
        _palette.fontsResolved = true;
    }
}

// Refills the main grid and both tables of sub-palettes from the built-in ones. That also drops
// the key sets of the notebook's names, so RebuildPalettes has to follow, as it does in
// kOpenPalette.
void kInitPalettes() {
    _palette.main =
        CopyPalette(kBuiltInMainGrid(), kBuiltInMainGrid().rows, kBuiltInMainGrid().columns);
    kSetGridPictures(_palette.main, _palette.large);
    // Table 0 holds the normal pictures and table 1 the large ones. Position nn in a table must be
    // the low byte of the sub-palette's code, because kSubPalette indexes by it.
    for (size_t size = 0; size < _palette.subPalettes.size(); ++size) {
        std::vector<PaletteGrid>& table = _palette.subPalettes[size];
        table.clear();
        for (int32_t nn = 0; nn < SUB_PALETTE_COUNT; ++nn) {
            PaletteGrid grid = kBuiltInSubPalette(nn);
            kSetGridPictures(grid, size == 1);
            table.push_back(std::move(grid));
        }
    }
    const PaletteMetrics m = metrics();
    // A zone that is already set keeps its place. Only an all-zero one gets a default at the
    // origin.
    if (_palette.rect == oZone{}) {
        _palette.rect = {0, 0, _palette.main.columns * m.cellWidth(), _palette.main.rows * m.h,
                         0, 0};
    }
}

// Finds the grid for a code in the table of the current size: 0x6803 gives entry 3. The result is
// null for other codes or too high a number, and it points into the table, so kInitPalettes makes
// it invalid.
const PaletteGrid* kSubPalette(int32_t code) {
    const auto nn = static_cast<size_t>(code & LOW_BYTE);
    const std::vector<PaletteGrid>& table = _palette.subPalettes[_palette.large ? 1 : 0];
    if (high(code) != SUB_PALETTE || nn >= table.size()) {
        return nullptr;
    }
    return &table[nn];
}

oPoint kSubPaletteOrigin(const PaletteGrid& sub, int32_t row, int32_t column) {
    const PaletteMetrics m = metrics();
    // The selected button is laid over the pressed one: with selected column 2 and a press at
    // column 5, the sub-palette starts at column 3. A negative selection counts as 0.
    oPoint origin{(column - std::max(sub.selectedColumn, 0)) * m.cellWidth(),
                  (row - std::max(sub.selectedRow, 0)) * m.h};
    // A sub-palette that would reach out of the pane moves in, so that all of it shows.
    const int32_t paneWidth = _palette.main.columns * m.cellWidth();
    const int32_t paneHeight = _palette.main.rows * m.h;
    // In a pane 10 columns wide, a sub-palette of 8 starts at column 2 at the latest. One larger
    // than the pane starts at 0, because the outer maximum decides.
    origin.x = std::max(0, std::min(origin.x, paneWidth - sub.columns * m.cellWidth()));
    origin.y = std::max(0, std::min(origin.y, paneHeight - sub.rows * m.h));
    return origin;
}

// Searches row by row and gives the zone of the whole button, not just of the cell found. Of
// several buttons with the same code the first one counts.
std::optional<oZone> kPaletteButtonZone(const PaletteGrid& grid, int32_t code, oPoint origin) {
    for (int32_t r = 0; r < grid.rows; ++r) {
        for (int32_t c = 0; c < grid.columns; ++c) {
            if (grid.at(r, c).code != code) {
                continue;
            }
            if (const auto b = kButtonOf(grid, r, c)) {
                return cellZone(metrics(), origin, *b);
            }
        }
    }
    return std::nullopt;
}

void kOpenPalette() {
    if (_palette.kind == PALETTE_NONE) {
        return;
    }
    // The size comes first, since the fonts, the pictures and the metrics below all depend on it.
    _palette.large = _palette.kind >= PALETTE_LARGE_FIRST;
    _palette.fontsResolved = false;
    SetPaletteFonts();
    kInitPalettes();
    const PaletteMetrics m = metrics();
    // The top left corner stays where it was, while the width and height are worked out anew for
    // the current cell size.
    _palette.rect.right = _palette.rect.left + _palette.main.columns * m.cellWidth();
    _palette.rect.bottom = _palette.rect.top + _palette.main.rows * m.h;
    destroyWindow();
    auto pane = oMake<PalettePane>();
    const std::string title = paletteTitle();
    _palette.window = oPane::newWindow(pane.get(), title.c_str(), &_palette.rect, oFloaterWin);
    // The pane is registered before RebuildPalettes below, which returns at once without a pane
    // and measures the names with it. The owning pointer lets go only after newWindow has
    // returned.
    _palette.pane = pane.get();
    (void)pane.release();
    _palette.window->windowReady();
    _palette.window->invalidate(nullptr);
    RebuildPalettes();
}

// Only has the pane drawn again. The window, its zone and the settings stay as they are.
void kClosePalette() {
    if (_palette.pane != nullptr) {
        _palette.pane->invalidate(nullptr);
    }
}

void kSetPaletteSize(int32_t kind) {
    if (_curSettings == nullptr) {
        return;
    }
    const int32_t next = kNextPaletteKind(_curSettings->paletteKind, kind);
    _curSettings->paletteKind = next;
    _palette.large = next >= PALETTE_LARGE_FIRST;
    // kApplyPaletteChange does nothing unless this is set, so it is set before the settings are
    // applied.
    _palette.pending = true;
    ApplyNotebookSettings();
    RebuildPalettes();
}

// Brings the window in line with the palette kind in the settings, at most once for each time
// pending is set. Without settings the palette goes away.
void kApplyPaletteChange() {
    if (!_palette.pending) {
        return;
    }
    _palette.pending = false;
    const int32_t kind = _curSettings != nullptr ? _curSettings->paletteKind : PALETTE_NONE;
    // Has to be noted before destroyWindow, after which the pointer no longer tells.
    const bool existed = _palette.window != nullptr;
    destroyWindow();
    // Cleared again because ~PalettePane sets it. Otherwise the next call would tear down the new
    // window and build it once more.
    _palette.pending = false;
    _palette.kind = kind;
    if (kind == PALETTE_NONE) {
        if (existed) {
            // The front window is given back the zone the palette had, so this comes before the
            // zone is reset.
            xFrontWindowReclaim(_palette.rect);
        }
        _palette.rect = {};
        return;
    }
    kOpenPalette();
    // Only now does the zone have its final size, so the front window makes room last.
    xFrontWindowYield(_palette.rect);
}

namespace {
bool _paletteHeld = false;
} // namespace

// Only raises the flag. kApplyPaletteChange does not look at it, so callers that want to wait have
// to ask kPaletteHeld.
void kHoldPaletteUntilDrawn() noexcept {
    _paletteHeld = true;
}

bool kPaletteHeld() noexcept {
    return _paletteHeld;
}

oZone kPalettePlace(int32_t kind) {
    // The same size kOpenPalette gives the window, from the built-in grid and the fixed cell
    // sizes: nothing is asked of the server.
    const PaletteMetrics m = kPaletteMetrics(kind >= PALETTE_LARGE_FIRST ? PALETTE_LARGE_FIRST : 1);
    // The built-in grid is used because _palette.main is filled only when a palette opens, and
    // this can be asked earlier.
    const PaletteGrid& grid = kBuiltInMainGrid();
    const oZone& at = _palette.rect;
    return {at.left, at.top, at.left + grid.columns * m.cellWidth(), at.top + grid.rows * m.h,
            0,       0};
}

// Lets a window give way to a palette that is held back and not yet there. With a palette window
// open, or none wanted, there is no room to make.
void kMakeRoomForHeldPalette(oWindow& window, int32_t kind) {
    if (!_paletteHeld || kind == PALETTE_NONE || _palette.window != nullptr) {
        return;
    }
    const oZone place = kPalettePlace(kind);
    xWindowYield(&window, place);
}

void kReleaseHeldPalette() {
    if (!_paletteHeld) {
        return;
    }
    // The hold ends before the change is applied, so kPaletteHeld already answers false while the
    // palette opens.
    _paletteHeld = false;
    kApplyPaletteChange();
}

void kPaletteRefreshCells() {
    if (_palette.pane == nullptr || _curSettings == nullptr) {
        return;
    }
    // Each setting is reduced to on or off, so going from one nonzero value to another causes no
    // redrawing.
    const bool rulers = _curSettings->showRulers != 0;
    const bool simplify = _curSettings->autoSimplify != 0;
    const bool casing = _curSettings->autoCasing != 0;
    if (rulers != _palette.rulersOn || simplify != _palette.simplifyOn ||
        casing != _palette.casingOn) {
        _palette.rulersOn = rulers;
        _palette.simplifyOn = simplify;
        _palette.casingOn = casing;
        _palette.pane->invalidate(nullptr);
    }
}

void kPaletteStyleChanged() {
    if (_palette.pane == nullptr) {
        return;
    }
    tsComputeCurrentStyle();
    if (tsStyleChanged(true)) {
        return;
    }
    // Only the style cell's zone is redrawn, and nothing if the main grid has no such cell. An
    // opening sub-palette computes the style for itself.
    if (const auto z = kPaletteButtonZone(_palette.main, STYLE_CELL)) {
        _palette.pane->invalidate(&*z);
    }
}

void RebuildPalettes() {
    if (_palette.pane == nullptr) {
        return;
    }
    SetPaletteFonts();
    // Without a notebook the root is null, and the key sets then hold just their tabs.
    MathObj root = CurrentNotebook() != nullptr ? CurrentNotebook()->root : nullptr;
    PalettePane& pane = *_palette.pane;
    // The names are measured in the font that draws them, so the fonts must be resolved first. The
    // pane is captured by reference, which is enough because the function is used only during this
    // call.
    const KeySets sets = BuildVariableKeySets(root, keySetLayout(), [&pane](std::string_view t) {
        return pane.stringWidth(t, _palette.nameFont);
    });
    std::vector<PaletteGrid>& table = _palette.subPalettes[_palette.large ? 1 : 0];
    constexpr size_t FIRST_KEY_SET = 0x08;
    // The five sets go to entries 8 to 12 of the current size's table, which are codes 0x6808 to
    // 0x680C. A shorter table ends the loop early.
    for (size_t kind = 0; kind < sets.size() && FIRST_KEY_SET + kind < table.size(); ++kind) {
        table[FIRST_KEY_SET + kind] = sets[kind];
    }
    pane.invalidate(nullptr);
}

void DrawPaletteKey(oGraphPort& port, const oZone& cell, int32_t code) {
    const int32_t font = keyFontFor(code, code == KEY_E);
    // The low byte of the "e" key is 0x30, the digit 0, so its letter has to be given here.
    const std::string text(1, code == KEY_E ? 'e' : static_cast<char>(code & LOW_BYTE));
    const int32_t width = port.stringWidth(text, font);
    oZone box;
    const int32_t ascent = port.measureString(text, font, box);
    const int32_t x = cell.left + (cell.width() - width) / 2;
    // Centres the text's box and goes down by the ascent to the baseline: for a cell from 0 to 40,
    // a box 20 high and ascent 15, y is 10 + 15 = 25.
    const int32_t y = (cell.top + cell.bottom - box.height()) / 2 + ascent;
    port.drawDeluxeString(text, font, x, y, &colours().ink, TransferMode::TM_COPY);
}

// Draws a name from the left margin instead of centring it. The name is looked up by key number at
// each drawing, since the grid stores only the number. Code 0x5578 is a pattern key and shows
// "?x".
void DrawNamedPaletteKey(oGraphPort& port, const oZone& cell, int32_t code) {
    std::string text;
    if (high(code) == PATTERN_KEY) {
        // A pattern letter: the letter after the question mark that marks it.
        text = std::string("?") + static_cast<char>(code & LOW_BYTE);
    } else {
        bool isFunction = false;
        text = CopyNameFromKeyNum(code, isFunction);
        if (isFunction) {
            // PaletteKeyText adds the same ending when the key's width is measured, so the two
            // must stay alike.
            text += "(x)";
        }
    }
    oZone box;
    const int32_t ascent = port.measureString(text, _palette.nameFont, box);
    const int32_t margin = NAME_MARGIN * (_palette.large ? 2 : 1);
    const int32_t y = (cell.top + cell.bottom - box.height()) / 2 + ascent;
    port.drawDeluxeString(text, _palette.nameFont, cell.left + margin, y, &colours().ink,
                          TransferMode::TM_COPY);
}

PalettePane::~PalettePane() {
    // A pane that is no longer the registered one must not clear the pointers of its successor.
    // Setting pending lets the next kApplyPaletteChange open the palette again if the settings
    // still ask for one.
    if (_palette.pane == this) {
        _palette.pane = nullptr;
        _palette.window = nullptr;
        _palette.pending = true;
    }
}

void PalettePane::redraw() {
    clipToZone(nullptr);
    drawPaletteGrid(*this, _palette.main, {0, 0});
    // Whatever lies beyond the grid is blank.
    const oZone grid = gridZone(_palette.main, {0, 0});
    // The maximum keeps the strip from having a negative width in a pane narrower than the grid.
    // The strip on the right takes the full height and the one below only the grid's width, so
    // they do not overlap.
    eraseZone({grid.right, bounds.top, std::max(bounds.right, grid.right), bounds.bottom, 0, 0});
    eraseZone({bounds.left, grid.bottom, grid.right, std::max(bounds.bottom, grid.bottom), 0, 0});
}

// Presses are ignored while there is no front window, and between buttons. A sub-palette's button
// opens it, while any other is tracked and sends its own code.
void PalettePane::click(oPoint point) {
    if (_frontWindow == nullptr) {
        return;
    }
    const auto hit = kPaletteHit(_palette.main, metrics(), point, false);
    if (!hit) {
        return;
    }
    clipToZone(nullptr);
    if (high(hit->code) == SUB_PALETTE) {
        openSubPalette(*this, *hit);
    } else {
        trackButton(*this, *hit);
    }
}

bool PalettePane::closeQuery() {
    // The notebook is marked as changed only if its settings still asked for a palette.
    if (_curSettings != nullptr && _curSettings->paletteKind != PALETTE_NONE) {
        _curSettings->paletteKind = PALETTE_NONE;
        SetNotebookChanged();
    }
    xCheckMenuItem(rid_PalettesShowPalette, false);
    xCheckMenuItem(rid_PalettesShowSmallPalette, false);
    xCheckMenuItem(rid_PalettesShowPalette48, false);
    xCheckMenuItem(rid_PalettesShowSmallPalette48, false);
    // The front window takes the palette's room back.
    xFrontWindowReclaim(_palette.rect);
    _palette.rect = {};
    _palette.kind = PALETTE_NONE;
    return true;
}

CursorAnswer PalettePane::adjustCursor(oPoint point) {
    const PaletteMetrics m = metrics();
    if (const auto hit = kPaletteHit(_palette.main, m, point, false)) {
        // The box is part of the answer: the same text holds as long as the pointer stays within
        // this button.
        return {0, kPaletteInfoText(hit->code, _palette.kind), hit->box};
    }
    // Off the buttons the answer holds only in a small square around the point, so that the
    // next button is asked.
    constexpr int32_t half = OFF_BUTTON_SQUARE / 2;
    return {0, 0, {point.x - half, point.y - half, point.x + half, point.y + half, 0, 0}};
}

} // namespace qv

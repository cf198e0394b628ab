#pragma once

// The palette window: the main grid drawn in a floating window of its own, presses tracked
// and sent to the dispatcher, sub-palettes popped up under the pointer, and the notebook's
// side of it: the palette kind chosen from the menus, the room taken from the front window,
// the variables key sets rebuilt from the notebook's declarations.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "editor/palette_grid.h"
#include "framework/colour.h"
#include "x11/pane.h"

namespace qv {

class oWindow;

class PalettePane final : public oEmbeddedPane {
public:
    PalettePane() = default;
    // Clears the palette globals and marks a change pending, so that the next menu update
    // opens the palette again when its kind is not 0.
    ~PalettePane() override;
    PalettePane(const PalettePane&) = delete;
    PalettePane& operator=(const PalettePane&) = delete;
    PalettePane(PalettePane&&) = delete;
    PalettePane& operator=(PalettePane&&) = delete;

    void redraw() override;
    void click(oPoint point) override;
    // Closing the palette's window turns the palette preference off.
    bool closeQuery() override;
    CursorAnswer adjustCursor(oPoint point) override;
};

// The colours the palette draws with. On displays of at most 3 colour levels (xColourLevels),
// or when asked, only the pane's plain foreground and background; otherwise the button
// colours, with plain texts at levels 4 and 5.
struct PaletteColours {
    bool plain = false;
    oColor face;
    oColor light;
    oColor dark;
    oColor frame;
    oColor ink;
    oColor labelBack;
    oColor labelInk;
};
[[nodiscard]] PaletteColours kPaletteColours(int32_t colourLevels, bool plain);

// The palette's program-wide state.
struct PaletteState {
    PaletteGrid main;
    // Sub-palettes by the low byte of 0x68nn, one table per size (normal, large).
    std::array<std::vector<PaletteGrid>, 2> subPalettes;
    PalettePane* pane = nullptr;
    oWindow* window = nullptr;
    // The palette window on the screen; all zero while the palette is closed.
    oZone rect;
    int32_t kind = 0;
    bool large = false;
    bool pending = true;
    // The toggles' states: rulers, automatic simplification, automatic casing.
    bool rulersOn = false;
    bool simplifyOn = false;
    bool casingOn = false;
    // Plain colours asked for, whatever the display.
    bool plainColours = false;
    // Font indexes: characters, labels, key names (normal, large).
    int32_t keyFont = 0;
    int32_t labelFont = 0;
    int32_t nameFont = 0;
    bool fontsResolved = false;
};
extern PaletteState _palette;

// The palette fonts of the kind's size.
void kMakePaletteFonts();
// At start-up: the main grid and every sub-palette get their pictures; the rectangle takes
// the grid's size when it is zero.
void kInitPalettes();
// Opens the palette window of the current kind (none for kind 0).
void kOpenPalette();
// Makes the next drawing build the palette anew.
void kClosePalette();
// A palette menu item: the kind already shown turns the palette off.
void kSetPaletteSize(int32_t kind);
// With a change pending: closes the palette window, and opens it again at the new size or
// gives its room back to the front window.
void kApplyPaletteChange();
// The program's start holds the palette until its first window is drawn, so that the
// palette's window, fonts and pictures do not delay that drawing; the first timer turn lets
// it open. Only the program's start holds it.
void kHoldPaletteUntilDrawn() noexcept;
// Where the palette of `kind` will open: its size is fixed data, so no window is needed.
[[nodiscard]] oZone kPalettePlace(int32_t kind);
// Before the program's first window is shown, while the palette is held: moves the window out
// of the way of the palette of `kind` that the first timer turn opens, so that the window is
// not moved, nor drawn again, once shown. Nothing once the palette is no longer held.
void kMakeRoomForHeldPalette(oWindow& window, int32_t kind);
void kReleaseHeldPalette();
[[nodiscard]] bool kPaletteHeld() noexcept;
// The toggles follow the settings.
void kPaletteRefreshCells();
// The variables key sets rebuilt from the current notebook, and the palette redrawn.
void RebuildPalettes();
// Resolves the palette's fonts on first use.
void SetPaletteFonts();
// The style cell shows the current style again when it changed.
void kPaletteStyleChanged();

// A character key: its character centred in the cell in the key font.
void DrawPaletteKey(oGraphPort& port, const oZone& cell, int32_t code);
// A variables key: the declaration's name, "(x)" after a function's, one margin in.
void DrawNamedPaletteKey(oGraphPort& port, const oZone& cell, int32_t code);

// The grid a sub-palette code opens at the current size; null for none.
[[nodiscard]] const PaletteGrid* kSubPalette(int32_t code);
// Where the button holding the first cell of `code` lies in the pane, for a press; none when
// the grid has no such cell.
[[nodiscard]] std::optional<oZone> kPaletteButtonZone(const PaletteGrid& grid, int32_t code,
                                                      oPoint origin = {});
// Where a sub-palette opened from the cell (row, column) lies in the pane.
[[nodiscard]] oPoint kSubPaletteOrigin(const PaletteGrid& sub, int32_t row, int32_t column);

} // namespace qv

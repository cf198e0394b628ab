#pragma once

// The shared state of editor layout and drawing, and the entries that set it up: every item
// lays itself out at its own origin and draws itself at the running drawing box. The state
// is one for the program and is not re-entrant; the entries save and restore what they
// change.

#include <array>
#include <cstdint>
#include <string>

#include "editor/forward.h"
#include "editor/text_style.h"
#include "framework/colour.h"
#include "framework/forward.h"
#include "framework/zone.h"

namespace qv {

class oMeasurePort;
class oGraphPort;

// A box in pane coordinates with an item's reference line and text baseline (from its top).
struct eDrawBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t referenceLine = 0;
    int32_t textBaseline = 0;
    friend bool operator==(const eDrawBox&, const eDrawBox&) = default;
};

// The measures of one slot content that a template layout works from.
struct eChildMetrics {
    int32_t width = 0;
    int32_t height = 0;
    int32_t referenceLine = 0;
    int32_t textBaseline = 0;
    int32_t size = 0;
    [[nodiscard]] int32_t depth() const { return height - referenceLine; }
};

// Drawing options, in the order the caller gives them.
constexpr size_t OPTION_STRUCTURE = 0;
constexpr size_t OPTION_DOUBLE = 1;
constexpr size_t OPTION_RULER = 2;
constexpr int32_t STRUCTURE_GAP = 2;
constexpr int32_t MIN_LAYOUT_SIZE = 6;
constexpr int32_t RESCALE_UNITY = 72;
// The largest text size; double size stops at it.
constexpr int32_t LARGEST_TEXT_SIZE = 89;

extern eDrawBox _drawRect;
// The measuring port of layout and drawing. Named apart from the display's globals of the
// same role, which belong to the notebook's own drawing.
extern oMeasurePort* _editPane;
// The pane drawing goes to; null while only laying out.
extern oGraphPort* _editPort;
extern uint8_t _paneColour;
extern std::array<uint8_t, 4> _drawOptions;
extern std::array<int32_t, 3> _drawGaps;
extern int32_t _lineScale;
extern bool _editorDrawing;
// Set while a tree is drawn into a picture of its own (xExprToPixMap).
extern bool _drawingIntoPicture;
extern int32_t _drawWidth;
extern int32_t _drawHeight;
extern TextStyle _layoutStyle;
extern oPoint _editOrigin;
extern std::array<eDrawBox, 4> _childBoxes;
extern std::array<eChildMetrics, 4> _childMetrics;
extern std::string _prevWordText;
extern bool _transposed;
extern int32_t _rescaleNum;
extern int32_t _rescaleDen;

[[nodiscard]] inline bool eDrawOption(size_t option) {
    return _drawOptions[option] != 0;
}
// Gap k (1..3) of the structure marks: 2, 4, 6 with option 1, else 0.
[[nodiscard]] inline int32_t eGap(int32_t k) {
    return _drawGaps[static_cast<size_t>(k - 1)];
}
// The resolution of the measuring port (16 when none is set).
[[nodiscard]] int32_t eResolution();
// The resolution of the pane drawn into (the measuring port's while laying out).
[[nodiscard]] int32_t ePaneResolution();

// Stores the options; answers the line scale.
int32_t eSetDrawOptions(uint8_t o1, uint8_t o2, uint8_t o3, uint8_t o4);
void eLayoutIn(eExpr& item, oMeasurePort& port, uint8_t o1, uint8_t o2, uint8_t o3, uint8_t o4);
// The plain style stepped by every ancestor's size step for the slot leading to the item.
void applyAncestorSizeSteps(const eExpr& item);
void eDrawItem(eExpr& item);
// Draws the tree of `root` with its box's top left at (x, y) of the pane.
void drawAt(eExpr& root, oGraphPort& pane, uint8_t o1, uint8_t o2, uint8_t o3, uint8_t o4,
            int32_t x, int32_t y);
// Registers the font of every laid-out text element of the tree with the PostScript font
// download.
void eCollectPostScriptFonts(const eExpr& item);
// Clears the laid-out flag of the item and of everything below it.
void eInvalidateTree(eExpr& item);
// Lays out what needs it and sets _drawRect to the item's box in pane coordinates.
void eComputeScreenBox(eExpr& item);
// The box of item `k` of a template moved into the pane by the template's box.
[[nodiscard]] eDrawBox eItemBoxIn(const eExpr& item, const eDrawBox& container);

// The transposed drawing helpers: x and y exchanged while _transposed is set.
void eTSwap(int32_t& a, int32_t& b);
void eTMoveTo(int32_t x, int32_t y);
void eTLineTo(int32_t x, int32_t y);
void eTLine(int32_t dx, int32_t dy);
void eTPaintHorn(const oZone& zone, int32_t width, int32_t quarter);

// A stroke of `width` in the pane's foreground from (x1, y1) to (x2, y2).
void eStroke(int32_t width, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// A pane colour packed into the template's saved-colour fields, and back.
[[nodiscard]] uint32_t eColourWord(const oColor& c);
[[nodiscard]] oColor eColourFromWord(uint32_t word);

// A nudge is read from a file as any 32-bit number; positions stay far inside int32_t so
// that the sums of later items cannot overflow, whatever nudges a file holds. Sums and
// products over many cells are made in 64 bits and brought back with eBoxClamp.
constexpr int64_t BOX_LIMIT = int64_t{1} << 28;
[[nodiscard]] int32_t eBoxClamp(int64_t value);

// Scales one value by the rescale ratio.
[[nodiscard]] int32_t eRescaleValue(int32_t v);

// Saves the parts of the drawing state an entry changes and puts them back.
class DrawStateSaver {
public:
    DrawStateSaver();
    ~DrawStateSaver();
    DrawStateSaver(const DrawStateSaver&) = delete;
    DrawStateSaver& operator=(const DrawStateSaver&) = delete;
    DrawStateSaver(DrawStateSaver&&) = delete;
    DrawStateSaver& operator=(DrawStateSaver&&) = delete;

private:
    eDrawBox rect;
    oMeasurePort* pane;
    oGraphPort* port;
    uint8_t colour;
    std::array<uint8_t, 4> options;
    std::array<int32_t, 3> gaps;
    int32_t scale;
    bool drawing;
    int32_t width;
    int32_t height;
    bool transposed;
};

} // namespace qv

#pragma once

// Drawing of laid-out math objects and rows through the graph port: one routine per type,
// the parentheses layout reserved around children, the operators between operands and the
// elision mark of collapsed objects. The same routines draw into views, pictures, PostScript
// and dialog items.

#include <cstdint>
#include <functional>
#include <string_view>

#include "framework/zone.h"
#include "math/forward.h"

namespace qv {

class oGraphPort;
class oPane;
class oWidget;

// The port every stroke and text goes to; null before the first SetCurPort.
extern oGraphPort* _curPort;
// The absolute position of the current parent's origin.
extern oPoint _drawOffset;
// The area being drawn: objects whose absolute box misses it are skipped.
extern oZone _updateBox;
// The object dialog items show (DrawDialogObj); not owned.
extern MathObj _dialogObj;
// Set while printing or drawing a picture for export: the picture cache stays out of it.
extern bool _printMode;

// Makes the port current and derives the display metrics for it.
void SetCurPort(oGraphPort* port);
// Draws obj and its visible subtree; sets the drawn flag of every object it reaches.
void DrawObj(MathObj obj);
// DrawObj with the offset at (0, 0), for an object whose own box is in port coordinates;
// the offset, the current box and the size level come back afterwards.
void DrawObjAtOrigin(MathObj obj);
// Lays obj out at level 0, moves it to `at`, draws it and asks its theory to invalidate the
// rows that meet the update box.
void PlaceObj(MathObj obj, oPoint at);
// Draws _dialogObj centred in the port (from the port's left or top when it is larger).
void DrawDialogObj(oGraphPort& port);
// Whether a dialog item that shows an object reacts to a press now.
using DialogItemTest = std::function<bool(int32_t index)>;
// A press in a dialog item that shows an object, when test(index) allows it: the item is
// inverted while the pointer is over it, and a release over it ends the running modal
// dialog with index + 1.
void DragDialogObj(const DialogItemTest& test, oWidget& pane, int32_t index);

// The parentheses of a child, while M[15..20] hold the child's absolute box.
void DrawChildParens(MathObj parent, MathObj child);
enum class ParenSide : uint8_t { LEFT = 0, RIGHT = 1 };
// One stroked parenthesis of style 0 (round), 1 (square) or 2 (curly) in the box.
void DrawParenStroke(const oZone& box, ParenSide side, int32_t style, int32_t baseline);
// A row of dots along y from x, every 5 pixels while within width.
void DrawElision(int32_t y, int32_t x, int32_t width);
// The operands of obj with the symbol between them; `before` is the gap before the symbol
// in sixteenths of the font size.
void DrawOperands(MathObj obj, std::string_view symbol, int32_t before);

// Three pictures of one icon for the size steps 0, 1 and 2 and above. A family whose
// pictures the interface file does not hold yet is drawn as a framed cell with its letter.
struct RowIcon {
    int32_t small = 0;
    int32_t medium = 0;
    int32_t large = 0;
    char letter = ' ';
};
// right = left + cell, bottom = top + cell, baseline = half a cell.
[[nodiscard]] oZone SetCellRect(oZone rect);
// Draws the icon into rect when rows are framed or icons shown.
void ScaledPortCall(const RowIcon& icon, const oZone& rect);
// Draws the icon into rect only when rows are framed.
void DrawRowIcon(const RowIcon& icon, const oZone& rect);

// Inverts the zone's pixels in the current port: highlight and drag feedback, which a
// second call takes away again.
void InvertFeedback(const oZone& zone);
// Inverts obj's absolute box (with its parentheses); nothing when obj is not laid out.
void HiliteObj(MathObj obj);

// The type's draw routine, for DrawObj; the default entry is UnSize.
void DrawByType(MathObj obj);

} // namespace qv

/*
 * Pictures the object in _calcCurrentObj by laying out and moving a duplicate, so the original
 * keeps its own layout.
 */
#include "display/error_picture.h"

#include "display/draw.h"
#include "display/layout.h"
#include "display/port_scope.h"
#include "framework/graph_port.h"
#include "math/error_obj.h"
#include "math/store.h"
#include "math/type_chars.h"

namespace qv {
namespace {

// Type characters an error object may have to be drawn: a damaged byte is not followed.
constexpr unsigned char LAST_DRAWN_TYPE = '}';

} // namespace

void DrawErrorObj(oGraphPort& port, const oZone& zone) {
    const MathObj obj = _calcCurrentObj;
    if (obj == nullptr) {
        return;
    }
    const auto type = static_cast<unsigned char>(ObjType(obj));
    // Tested before DupObj, so a bad type byte is never copied or laid out. Being unsigned, a byte
    // of 128 or more fails the upper bound.
    if (type < static_cast<unsigned char>(OBJ_FIRSTTYPE) || type > LAST_DRAWN_TYPE) {
        return;
    }
    const OwnedObj copy(DupObj(obj));
    if (copy == nullptr) {
        return;
    }
    const DrawPortScope drawing(port);
    ResizeObj(copy.get(), 0);
    const ObjBlock& b = Blk(copy.get());
    const int32_t w = b.box[BOX_RIGHT] - b.box[BOX_LEFT];
    const int32_t h = b.box[BOX_BOTTOM] - b.box[BOX_TOP];
    // An object 40 wide in a zone from 10 to 110 moves by 10 + 30 = 40; a wider one overhangs both
    // sides.
    OffsetObj(copy.get(), zone.left + (zone.width() - w) / 2, zone.top + (zone.height() - h) / 2);
    _updateBox = zone;
    DrawObjAtOrigin(copy.get());
}

} // namespace qv

// The graph rows' and plot elements' kept settings, as equivalence compares them.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "math/declarations.h"
#include "math/graph_settings.h"
#include "math/store.h"
#include "math/types.h"
#include "notebook/graph_objects.h"

namespace qv {
namespace {

// A popup compares its menu and its chosen item.
bool SamePopup(const RowPopupField& a, const RowPopupField& b) {
    return a.menu == b.menu && a.item == b.item;
}

// Settles what flat and solid graphs share first, then perspective and rotation for solid ones
// only. A flat graph can therefore differ in those two and still compare equal.
bool SameGraphSettings(const GraphFields& a, const GraphFields& b, bool solid) {
    // Flags outside this mask may differ without making two graphs different.
    constexpr uint8_t COMPARED_FLAGS = GRAPH_DETAILS_SHOWN | GRAPH_KNIFE_ARMED | GRAPH_ANIMATABLE;
    constexpr float ROTATION_TOLERANCE = 0.0001F;
    // Of the frame only the right and bottom edges count, and the exponent must match exactly,
    // without a tolerance.
    const bool same = SamePopup(a.speed, b.speed) && SamePopup(a.upTo, b.upTo) &&
                      SamePopup(a.aspect, b.aspect) && SamePopup(a.cropping, b.cropping) &&
                      (a.flags & COMPARED_FLAGS) == (b.flags & COMPARED_FLAGS) &&
                      a.exponent == b.exponent && a.frame.right == b.frame.right &&
                      a.frame.bottom == b.frame.bottom;
    if (!same || !solid) {
        return same;
    }
    if (!SamePopup(a.perspective, b.perspective)) {
        return false;
    }
    // Only these four rotation entries are compared; differences in the others are ignored. An
    // entry of 0.50000 against 0.50005 still matches, while 0.5000 against 0.5010 does not.
    for (const size_t i : {1U, 5U, 7U, 8U}) {
        // Written as a negated "within tolerance" so that a NaN in either graph counts as a
        // difference; a plain "greater than" test would let it pass as equal.
        if (!(std::fabs(a.rotation[i] - b.rotation[i]) <= ROTATION_TOLERANCE)) {
            return false;
        }
    }
    return true;
}

// The popups each element type compares; the colour is compared where listed.
bool SameElemSettings(char type, const ElemOptions& a, const ElemOptions& b) {
    // Stops at the first popup that differs. The indexes are used unchecked, so each must lie
    // within the popups array.
    const auto popups = [&](std::initializer_list<int32_t> indexes) {
        for (const int32_t i : indexes) {
            if (!SamePopup(a.popups[static_cast<size_t>(i)], b.popups[static_cast<size_t>(i)])) {
                return false;
            }
        }
        return true;
    };
    // Worked out once for the cases below; contours and the default case leave it unused.
    const bool colour = SamePopup(a.colour.popup, b.colour.popup);
    switch (type) {
    case OBJ_SURFACE:
        return popups({OPT_OPTICAL, OPT_MESH, OPT_MAPPING}) && colour &&
               SamePopup(a.colour2.popup, b.colour2.popup);
    case OBJ_VECTOR_FIELD:
        return popups({OPT_ARMS, OPT_HEAD, OPT_DENSITY, OPT_SIZE}) && colour;
    case OBJ_CURVE:
        return popups({OPT_STYLE}) && colour;
    case OBJ_CONTOUR:
        return popups({OPT_SPACING});
    case OBJ_GRID_LINES:
        return colour;
    case OBJ_POINT_SET:
        return popups({OPT_MARKER}) && colour;
    case OBJ_AXES:
        return popups({OPT_SIDE}) && colour;
    case OBJ_TITLE_TAG:
        return popups({OPT_ALIGNMENT, OPT_STEM}) && colour;
    // A type without a case has no settings to compare here, so two such elements count as the
    // same.
    default:
        return true;
    }
}

class DocumentGraphSettings final : public GraphSettings {
public:
    // The first object alone decides whether graph fields or element options are compared and
    // which list of popups applies.
    bool same(MathObj a, MathObj b) override {
        if (IsGraphObj(a)) {
            const GraphFields* fa = GraphFieldsOf(a);
            const GraphFields* fb = GraphFieldsOf(b);
            if (fa == nullptr || fb == nullptr) {
                // Two objects without fields are equal; one with fields and one without are not.
                return fa == fb;
            }
            return SameGraphSettings(*fa, *fb, ObjType(a) == OBJ_GRAPH_3D);
        }
        const ElemOptions* oa = ElemOptionsOf(a);
        const ElemOptions* ob = ElemOptionsOf(b);
        if (oa == nullptr || ob == nullptr) {
            return oa == ob;
        }
        return SameElemSettings(ObjType(a), *oa, *ob);
    }
};

} // namespace

// Built on the first call and shared by every later one until the program exits.
GraphSettings& SeamDefault<GraphSettings>::instance() {
    static DocumentGraphSettings settings;
    return settings;
}

} // namespace qv

/*
 * Creates and copies paragraphs and splices one into a plain string. A paragraph made from a model
 * takes its settings through copySettingsFrom and joins its ring; extract builds its result that
 * way too, then takes it out of the ring. Splicing moves items with takeSlot, while extract copies
 * them and leaves its source intact.
 */
#include "editor/paragraph.h"

#include <algorithm>

#include "x11/pixmap.h"

namespace qv {

RulerUnits _rulerUnits = RulerUnits::PICAS;

std::array<uint16_t, TAB_STOP_COUNT> eDefaultTabStops() {
    constexpr int32_t DEFAULT_STOPS = 6;
    constexpr int32_t INCH_POINTS = 72;
    // Centimetre stops: (1070 + 1063k) / 15 points.
    constexpr int32_t CM_BASE = 1070;
    constexpr int32_t CM_STEP = 1063;
    constexpr int32_t CM_DIVISOR = 15;
    std::array<uint16_t, TAB_STOP_COUNT> stops{};
    stops.fill(TAB_STOP_UNSET);
    for (int32_t k = 0; k < DEFAULT_STOPS; ++k) {
        // The division truncates, so the centimetre stops run 71, 142, 213 up to 425 points. The
        // other units, points and picas included, give 72 to 432.
        const int32_t position = _rulerUnits == RulerUnits::CENTIMETRES
                                     ? (CM_BASE + CM_STEP * k) / CM_DIVISOR
                                     : INCH_POINTS * (k + 1);
        stops[static_cast<size_t>(k)] = eTabStop(position, static_cast<int32_t>(TabKind::LEFT));
    }
    return stops;
}

oObject* eDxStringInfo::clone() const {
    auto table = oMake<eDxStringInfo>();
    table->lines = lines;
    return table.release();
}

eDxString::eDxString(int32_t slotCount, const eDxString* model)
    : eString(slotCount)
    , tabStops(eDefaultTabStops()) {
    if (model != nullptr) {
        copySettingsFrom(*model);
        joinRing(const_cast<eDxString*>(model));
    }
}

// Line table and cached picture are not carried over, so the copy starts without them. Unlike
// copySettingsFrom, this keeps rulerInherited.
eDxString::eDxString(const eDxString& source, int32_t slotCount)
    : eString(source, slotCount)
    , verticalMode(source.verticalMode)
    , alignment(source.alignment)
    , inheritRuler(source.inheritRuler)
    , rulerInherited(source.rulerInherited)
    , width(source.width)
    , tabStops(source.tabStops) {
}

// Defined here because deleting cachedPicture needs the complete oPixMap, which the header only
// declares.
eDxString::~eDxString() = default;

void eDxString::copySettingsFrom(const eDxString& model) {
    verticalMode = model.verticalMode;
    alignment = model.alignment;
    inheritRuler = model.inheritRuler;
    width = model.width;
    tabStops = model.tabStops;
    colour = model.colour;
    nudgeX = model.nudgeX;
    nudgeY = model.nudgeY;
}

OwnedItem eDxString::cloneEmpty() const {
    return oMake<eDxString>(*this, slotCount());
}

Owned<eString> eDxString::newForReplace(int32_t slotCount) const {
    return oMake<eDxString>(slotCount, this);
}

OwnedItem eDxString::extract(const eSelection& selection) const {
    const int32_t from = std::clamp(selection.start, 0, slotCount());
    // The lower bound is from, so a reversed selection becomes empty and gives null.
    const int32_t to = std::clamp(selection.end, from, slotCount());
    if (from == to) {
        return nullptr;
    }
    auto result = oMake<eDxString>(to - from, this);
    result->leaveRing();
    for (int32_t i = from; i < to; ++i) {
        if (eExpr* item = getSlot(i)) {
            result->setSlot(i - from, item->copy());
        }
    }
    return result;
}

void eDxString::invalidate() {
    eString::invalidate();
    cachedPicture.reset();
}

eString* eDxSpliceIntoPlain(eString* string, int32_t from, int32_t to, Owned<eString> insert) {
    const int32_t count = string->slotCount();
    from = std::clamp(from, 0, count);
    to = std::clamp(to, from, count);
    const int32_t n = insert->slotCount();
    if (string->parent == nullptr) {
        // A plain string no container holds cannot become a display string: its owner
        // holds it as it is, so the items go in and it stays plain.
        eString* result = string->replaceRange(from, to, n);
        for (int32_t i = 0; i < n; ++i) {
            result->setSlot(from + i, insert->takeSlot(i));
        }
        return result;
    }
    // The cast is unchecked, so insert must be an eDxString. With 5 items, from 1, to 3 and 4
    // inserted, the length is 1 + 4 + 2 = 7.
    auto owned =
        oMake<eDxString>(from + n + (count - to), static_cast<const eDxString*>(insert.get()));
    eDxString* result = owned.get();
    result->colour = insert->colour;
    for (int32_t i = 0; i < from; ++i) {
        result->setSlot(i, string->takeSlot(i));
    }
    for (int32_t i = 0; i < n; ++i) {
        result->setSlot(from + i, insert->takeSlot(i));
    }
    // In that example old item 3 lands at 1 + 4 + 3 - 3 = 5; items 1 and 2 are not carried over.
    for (int32_t i = to; i < count; ++i) {
        result->setSlot(from + n + i - to, string->takeSlot(i));
    }
    // The new string takes the plain one's place in its ring too, as replaceRange does.
    result->joinRing(string);
    // Selections move over before setSlot puts the new string in the old one's place. Ownership
    // passes to the parent there, and result remains a plain pointer.
    eRetargetSelections(string, result);
    string->parent->setSlot(string->index, std::move(owned));
    return result;
}

} // namespace qv

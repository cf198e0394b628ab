/*
 * Keeps finished pictures of drawn objects in a fixed table, reached by hashing the object's
 * handle and probing a few neighbouring slots. PixHashBeginDraw either copies a usable picture to
 * the current port, so that nothing is left to draw, or makes a new picture the current port.
 * PixHashEndDraw then puts the port and the drawing state back, copies the picture out and stores
 * it. The table and the single drawing in progress are shared by the whole file, so a begin that
 * asked for drawing must be followed by its end; PixHashDraw does both. The 4.12 fixed-point
 * helpers do not touch the cache.
 */
#include "display/pix_hash.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <vector>

#include "base/assert_log.h"
#include "display/disp_metrics.h"
#include "display/draw.h"
#include "framework/graph_port.h"
#include "framework/pixel_format.h"
#include "framework/undo_on_throw.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

constexpr uintptr_t INDEX_SHIFT_HIGH = 18;
constexpr uintptr_t INDEX_SHIFT_FOLD = 8;
constexpr int32_t FIX12_SHIFT = 12;
constexpr int32_t FIX12_HALF = 1 << (FIX12_SHIFT - 1);

// A null key marks a free slot. The stamp is the value of useCounter at the last store or lookup
// and decides which slot is given up.
struct PixSlot {
    uint32_t stamp = 0;
    MathObj key = nullptr;
    std::unique_ptr<oPixMap> picture;
};

// Allocated on the first store and never shrunk.
std::vector<PixSlot> table;
// Advances on stores, not on lookups, so pictures looked up between two stores share one stamp.
uint32_t useCounter = 0;

// The drawing of one object into a new picture, between BeginDraw and EndDraw.
struct PixDraw {
    MathObj obj = nullptr;
    std::unique_ptr<oPixMap> picture;
    oGraphPort* pane = nullptr;
    oZone area;
    oZone updateBox;
    oPoint drawOffset;
    // Holds the metrics from M_ABS_LEFT to M_ABS_SECOND, both included.
    std::array<int32_t, M_ABS_SECOND - M_ABS_LEFT + 1> box{};
    int32_t sizeLevel = 0;
};
// A non-null picture in here means that a drawing is in progress.
PixDraw drawing;

bool IsStale(oPixMap& picture) {
    return picture.isPurged();
}

void Empty(PixSlot& slot) {
    slot.key = nullptr;
    slot.picture.reset();
}

// The slot holding obj, or null; a stale picture found there is dropped.
PixSlot* Find(MathObj obj) {
    // Free slots have a null key, so a null obj would match one of them.
    if (table.empty() || obj == nullptr) {
        return nullptr;
    }
    const size_t h = PixHashIndex(reinterpret_cast<uintptr_t>(obj));
    for (size_t k = 0; k < PIX_HASH_PROBES; ++k) {
        // The probe wraps at the end of the table: from slot 254 it visits 254, 255, 0, 1 and 2.
        // Free slots are passed over instead of ending the search, because removals leave gaps.
        PixSlot& slot = table[(h + k) % PIX_HASH_SLOTS];
        if (slot.key != obj) {
            continue;
        }
        if (slot.picture == nullptr || IsStale(*slot.picture)) {
            Empty(slot);
            return nullptr;
        }
        slot.stamp = useCounter;
        return &slot;
    }
    return nullptr;
}

// Needs a table that is already allocated. The home slot is taken when it is free or obj's own;
// otherwise the first probed slot that is obj's, free or stale, and failing that the one with the
// lowest stamp.
PixSlot& ChooseSlot(MathObj obj) {
    const size_t h = PixHashIndex(reinterpret_cast<uintptr_t>(obj));
    PixSlot& home = table[h];
    if (home.key == obj || home.key == nullptr) {
        return home;
    }
    PixSlot* oldest = nullptr;
    for (size_t k = 0; k < PIX_HASH_PROBES; ++k) {
        PixSlot& slot = table[(h + k) % PIX_HASH_SLOTS];
        if (slot.key == obj || slot.key == nullptr ||
            (slot.picture != nullptr && IsStale(*slot.picture))) {
            return slot;
        }
        // On equal stamps the slot probed first is kept: with stamps 7, 3, 9, 3, 8 the second slot
        // is given up.
        if (oldest == nullptr || slot.stamp < oldest->stamp) {
            oldest = &slot;
        }
    }
    return *oldest;
}

bool CanMakePictures() {
    return xgGraph.rootWindow != 0;
}

void SaveDrawState(PixDraw& d) {
    d.updateBox = _updateBox;
    d.drawOffset = _drawOffset;
    std::copy_n(_dispMetrics.begin() + M_ABS_LEFT, d.box.size(), d.box.begin());
    d.sizeLevel = _sizeLevel;
}

void RestoreDrawState(const PixDraw& d) {
    _updateBox = d.updateBox;
    _drawOffset = d.drawOffset;
    std::copy(d.box.begin(), d.box.end(), _dispMetrics.begin() + M_ABS_LEFT);
    _sizeLevel = d.sizeLevel;
}

// Copies a cached picture that covers the part of box being redrawn; false when there is
// none or it covers too little (then it is dropped).
bool CopyCached(MathObj obj, const oZone& box, oGraphPort& pane) {
    oPixMap* picture = PixHashGet(obj);
    if (picture == nullptr) {
        return false;
    }
    oZone part;
    // Nothing of the box is being redrawn, so the picture is kept and the caller is told that it
    // need not draw.
    if (!oZoneIntersect(box, _updateBox, part)) {
        return true;
    }
    oZone placed = picture->bounds;
    // Stored bounds are relative to the object's box: a picture stored with left 10 lands at 140
    // when the object now starts at 130.
    oZoneOffset(placed, _dispMetrics[M_ABS_LEFT], _dispMetrics[M_ABS_TOP]);
    if (oZoneContains(placed, part)) {
        pane.restorePix(placed.left, placed.top, *picture);
        return true;
    }
    PixHashForget(obj);
    return false;
}

} // namespace

size_t PixHashIndex(uintptr_t handle) {
    // Handle 0x1000 gives b = 1024, then 1024 + 4 = 1028, which is slot 4; handle 0x1004 gives
    // slot 5.
    const uintptr_t b = handle / 4 + (handle >> INDEX_SHIFT_HIGH);
    return static_cast<size_t>((b + (b >> INDEX_SHIFT_FOLD)) % PIX_HASH_SLOTS);
}

oPixMap* PixHashGet(MathObj obj) {
    PixSlot* slot = Find(obj);
    return slot != nullptr ? slot->picture.get() : nullptr;
}

std::unique_ptr<oPixMap> PixHashTake(MathObj obj) {
    PixSlot* slot = Find(obj);
    if (slot == nullptr) {
        return nullptr;
    }
    slot->key = nullptr;
    return std::move(slot->picture);
}

void PixHashForget(MathObj obj) {
    PixSlot* slot = Find(obj);
    if (slot != nullptr) {
        Empty(*slot);
    }
}

void PixHashPut(MathObj obj, std::unique_ptr<oPixMap> picture) {
    if (obj == nullptr || picture == nullptr) {
        return;
    }
    if (table.empty()) {
        table.resize(PIX_HASH_SLOTS);
    }
    ++useCounter;
    PixSlot& slot = ChooseSlot(obj);
    slot.picture = std::move(picture);
    slot.key = obj;
    slot.stamp = useCounter;
}

void PixHashFlush() {
    for (PixSlot& slot : table) {
        Empty(slot);
    }
}

size_t PixHashCount() {
    return static_cast<size_t>(std::count_if(table.begin(), table.end(), [](const PixSlot& s) {
        return s.key != nullptr && s.picture != nullptr;
    }));
}

bool PixHashBeginDraw(MathObj obj, const oZone& box, uint32_t flags) {
    if (_printMode) {
        return true;
    }
    oGraphPort* pane = _curPort;
    if (pane == nullptr) {
        QV_CHECK(false, "DrawPort");
        return true;
    }
    if (drawing.picture != nullptr) {
        // Pictures do not nest: the inner object is drawn into the outer picture.
        return true;
    }
    if (CopyCached(obj, box, *pane)) {
        return false;
    }
    oZone area;
    // The picture covers just the part of the box inside the port, so a row cut off by the edge
    // may need a new picture after scrolling.
    if (!oZoneIntersect(box, pane->bounds, area) || !CanMakePictures()) {
        return true;
    }
    std::unique_ptr<oPixMap> picture =
        xNewPixMap(area, pane->resolution, OCC_DISPLAY | OCC_COLOR | (flags & ~PIX_DEFAULT_FORMAT));
    if (picture == nullptr) {
        return true;
    }
    picture->setColors(&pane->foreColor, &pane->backColor);
    drawing.obj = obj;
    drawing.pane = pane;
    drawing.area = area;
    SaveDrawState(drawing);
    // Set after the state is saved, since the picture is what marks the drawing as active.
    drawing.picture = std::move(picture);
    oPixMap& p = *drawing.picture;
    _curPort = &p;
    p.eraseZone(area);
    p.clipToZone(&area);
    // The whole area is drawn, not just the part being updated, so that later copies can serve
    // other parts of it.
    _updateBox = area;
    return true;
}

void PixHashEndDraw() {
    if (drawing.picture == nullptr) {
        return;
    }
    PixDraw d = std::move(drawing);
    drawing = PixDraw{};
    _curPort = d.pane;
    // Must come before the origin is computed below, which needs the object's own box back in the
    // metrics.
    RestoreDrawState(d);
    d.pane->restorePix(d.area.left, d.area.top, *d.picture);
    // Later copies find the picture's bounds relative to the object's box.
    d.picture->setOrigin(d.area.left - _dispMetrics[M_ABS_LEFT],
                         d.area.top - _dispMetrics[M_ABS_TOP]);
    PixHashPut(d.obj, std::move(d.picture));
}

void PixHashDraw(MathObj obj, const oZone& box, const std::function<void()>& draw) {
    if (!PixHashBeginDraw(obj, box, PIX_DEFAULT_FORMAT)) {
        return;
    }
    {
        // A picture left half drawn is thrown away and the port the row was drawn to
        // becomes current again.
        const UndoOnThrow dropHalfDrawn([] {
            if (drawing.picture != nullptr) {
                PixDraw d = std::move(drawing);
                drawing = PixDraw{};
                _curPort = d.pane;
                RestoreDrawState(d);
            }
        });
        draw();
    }
    PixHashEndDraw();
}

// Operands are read as signed 16-bit values, so the product fits 32 bits; adding half rounds it.
// For 1.5 times 1.5, 6144 * 6144 shifted right by 12 gives 9216, which is 2.25.
int32_t Fix12Mul(int32_t a, int32_t b) {
    const auto sa = static_cast<int16_t>(a);
    const auto sb = static_cast<int16_t>(b);
    return (static_cast<int32_t>(sa) * sb + FIX12_HALF) >> FIX12_SHIFT;
}

// Values beyond 3.0 either way become "no value" instead of being cut to the limit: 12288 stays,
// 12289 gives FIX12_NONE.
int32_t Fix12Clamp(int32_t v) {
    if (v < -FIX12_LIMIT || v > FIX12_LIMIT) {
        return FIX12_NONE;
    }
    return static_cast<int16_t>(v);
}

double Fix12ToReal(int32_t v) {
    if (v == FIX12_NONE || v == -FIX12_NONE) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return static_cast<double>(v) / (1 << FIX12_SHIFT);
}

} // namespace qv

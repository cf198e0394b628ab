#pragma once

// Template layouts as pure functions of their slot contents' measures: each answers the
// template's size, reference line and text baseline and where every slot content goes.
// The classes' layout runs them on the laid-out contents; tests run them on numbers.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "editor/layout.h"

namespace qv {

struct eTemplateGeometry {
    int32_t width = 0;
    int32_t height = 0;
    int32_t referenceLine = 0;
    int32_t textBaseline = 0;
    int32_t size = 0;
    // The top left of each slot content inside the template.
    std::vector<oPoint> at;
};

using eSlotMetrics = std::vector<eChildMetrics>;

// The width of one fence glyph of kind k spanning extent e at size s.
[[nodiscard]] int32_t eFenceGlyphWidth(int32_t e, int32_t s, int32_t k);
// How far a superscript's reference line sits below the top of base b, and a subscript's.
[[nodiscard]] int32_t eScriptRaise(const eChildMetrics& b);
[[nodiscard]] int32_t eScriptDrop(const eChildMetrics& b);

[[nodiscard]] eTemplateGeometry eFenceGeometry(const eSlotMetrics& c, int32_t option);
[[nodiscard]] eTemplateGeometry eFractionGeometry(const eSlotMetrics& c, int32_t style);
[[nodiscard]] eTemplateGeometry eLongDivisionGeometry(const eSlotMetrics& c);
[[nodiscard]] eTemplateGeometry eRootGeometry(const eSlotMetrics& c);
// With the structure marks the two contents are spread apart.
[[nodiscard]] eTemplateGeometry eOverstrikeGeometry(const eSlotMetrics& c, bool structure);
// frame = the frame width F in device units.
[[nodiscard]] eTemplateGeometry eBoxGeometry(const eSlotMetrics& c, int32_t option, int32_t frame);
[[nodiscard]] eTemplateGeometry eMarkGeometry(const eSlotMetrics& c, int32_t option);
[[nodiscard]] eTemplateGeometry eHeaderGeometry(const eSlotMetrics& c);
// baseInkExtra: the third value of the base's ink extent (0 with the structure marks).
[[nodiscard]] eTemplateGeometry eScriptGeometry(const eSlotMetrics& c, int32_t option,
                                                int32_t baseInkExtra);
[[nodiscard]] eTemplateGeometry eTensorGeometry(const eSlotMetrics& c, int32_t option);
[[nodiscard]] eTemplateGeometry eIntegralGeometry(const eSlotMetrics& c, int32_t option);
[[nodiscard]] eTemplateGeometry eTreeGeometry(const eSlotMetrics& c, int32_t option);
// The frame width F of a box option at resolution r, doubled widths with `doubled`.
[[nodiscard]] int32_t eBoxFrameWidth(int32_t option, int32_t r, bool doubled);

// Slot indexes of a script's groups for its option; -1 for a group that is absent.
struct eScriptSlots {
    int32_t operand = -1;
    int32_t base = 0;
    int32_t sub = -1;
    int32_t super = -1;
    int32_t lower = -1;
    int32_t upper = -1;
    int32_t preSub = -1;
    int32_t preSuper = -1;
};
[[nodiscard]] eScriptSlots eScriptSlotsFor(int32_t option, int32_t slotCount);
// Whether branch slot i (1..n-1) of a tree of `option` is in the first row.
[[nodiscard]] std::vector<bool> eTreeBranchFlags(int32_t option, int32_t slotCount);

// Stroke measures shared by layout and drawing.
[[nodiscard]] inline int32_t eThinStroke(int32_t s) {
    return std::max(1, (4 * s + 64) / 128);
}
[[nodiscard]] inline int32_t eGlyphStroke(int32_t s) {
    return std::max(1, (4 * s + 32) / 64);
}
[[nodiscard]] inline int32_t eMediumStroke(int32_t s) {
    return std::max(1, (12 * s + 128) / 256);
}

} // namespace qv

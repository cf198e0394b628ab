#pragma once

// The variables palette's key sets: one grid per declaration kind, a key for every name the
// notebook declares and a tab for the kind. Key n stands for the n-th declaration row of the
// root, as GetNameFromKeyNum counts them.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "editor/palette_grid.h"
#include "math/forward.h"

namespace qv {

constexpr int32_t KEY_SET_ROWS = 14;
constexpr int32_t KEY_SET_COLUMNS = 16;
constexpr int32_t KEY_SET_KINDS = 5;
// Declarations after this many get no key.
constexpr int32_t PALETTE_KEY_MAX = 256;
constexpr int32_t VARIABLE_KEY_BASE = 0x5600;
constexpr int32_t KIND_TAB_BASE = 0x6A10;
constexpr int32_t KIND_TAB_ROW = 4;

using KeySets = std::array<PaletteGrid, KEY_SET_KINDS>;
// The width of a key's text in the palette font, in pane units.
using PaletteTextWidth = std::function<int32_t(std::string_view)>;

struct KeySetLayout {
    PaletteMetrics metrics;
    int32_t margin = 0; // room left of a key's text, and right of it
    std::array<int32_t, KEY_SET_KINDS> tabPictures{};
};

// A declaration's key text: its name, with "(x)" after a function's.
[[nodiscard]] std::string PaletteKeyText(MathObj decl);
// The five key sets of `root` (null: tabs only). Keys fill the even rows of a column from the
// top, each as wide as its text needs and two rows tall; each set's tab is in row 4, at the
// first column free there, and is its selected cell.
[[nodiscard]] KeySets BuildVariableKeySets(MathObj root, const KeySetLayout& layout,
                                           const PaletteTextWidth& width);

} // namespace qv

/*
 * Lays out keys for declared names in fixed-size grids, one per declaration kind, and closes each
 * grid with a tab. BuildVariableKeySets walks the root's declaration rows, hands the named ones to
 * a KeyPlacer and takes the grids from its finish. That call has to come last, because the tab
 * goes into a cell the keys left free. A cell code of 0 marks a free cell, so the grids themselves
 * are the record of what is taken.
 */
#include "display/palette_keys.h"

#include <algorithm>

#include "math/declarations.h"
#include "math/numbers.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"

namespace qv {
namespace {

constexpr int32_t FUNCTION_KIND = 5;
constexpr char FUNCTION_SUFFIX[] = "(x)";
constexpr int32_t KEY_HEIGHT = 2;

// The first even row of `column` with a free cell, -1 when the column is full.
int32_t freeRow(const PaletteGrid& grid, int32_t column) {
    // Both rows of a key must exist, so with 14 rows the last start is row 12 and a column holds
    // seven keys.
    for (int32_t row = 0; row + 1 < grid.rows; row += KEY_HEIGHT) {
        if (grid.at(row, column).code == 0) {
            return row;
        }
    }
    return -1;
}

// Keeps references to the layout and the width function, so both must outlive it.
class KeyPlacer {
public:
    KeyPlacer(const KeySetLayout& l, const PaletteTextWidth& w)
        : layout(l)
        , width(w) {
        for (PaletteGrid& grid : sets) {
            grid = kNewPaletteGrid(KEY_SET_ROWS, KEY_SET_COLUMNS);
        }
    }

    void place(MathObj decl, int32_t number) {
        const int32_t kind = DeclKind(decl);
        if (kind < 1 || kind > KEY_SET_KINDS) {
            return;
        }
        PaletteGrid& grid = sets[static_cast<size_t>(kind - 1)];
        int32_t& column = nextColumn[static_cast<size_t>(kind - 1)];
        const int32_t cell = layout.metrics.cellWidth();
        // With a 20 unit cell, margin 3 and a text 30 wide, (20 + 6 + 30) / 20 gives 2 columns. A
        // text that fills its columns exactly gets one more.
        const int32_t needed =
            std::max(1, (cell + 2 * layout.margin + width(PaletteKeyText(decl))) / cell);
        // The column only moves right, and a key begun further left covers each column up to its
        // end. A cell free here is therefore free to its right too, and a wide key overwrites no
        // other.
        while (column < KEY_SET_COLUMNS && freeRow(grid, column) < 0) {
            ++column;
        }
        if (column >= KEY_SET_COLUMNS) {
            return;
        }
        const int32_t row = freeRow(grid, column);
        const int32_t last = std::min(column + needed, KEY_SET_COLUMNS);
        for (int32_t c = column; c < last; ++c) {
            grid.set(row, c, {VARIABLE_KEY_BASE + number, 0});
            grid.set(row + 1, c, {VARIABLE_KEY_BASE + number, 0});
        }
    }

    KeySets finish() {
        for (int32_t kind = 1; kind <= KEY_SET_KINDS; ++kind) {
            PaletteGrid& grid = sets[static_cast<size_t>(kind - 1)];
            int32_t column = 0;
            // Keys start on even rows, as the tab does, so a free cell in the tab row has a free
            // one below it.
            while (column < KEY_SET_COLUMNS && grid.at(KIND_TAB_ROW, column).code != 0) {
                ++column;
            }
            const PaletteCell tab{KIND_TAB_BASE + kind,
                                  layout.tabPictures[static_cast<size_t>(kind - 1)]};
            grid.set(KIND_TAB_ROW, column, tab);
            grid.set(KIND_TAB_ROW + 1, column, tab);
            grid.selectedRow = KIND_TAB_ROW;
            grid.selectedColumn = column;
            grid.rows = KEY_SET_ROWS;
        }
        return sets;
    }

private:
    const KeySetLayout& layout;
    const PaletteTextWidth& width;
    KeySets sets;
    std::array<int32_t, KEY_SET_KINDS> nextColumn{};
};

} // namespace

std::string PaletteKeyText(MathObj decl) {
    MathObj name = decl != nullptr && SubObjCount(decl) > 0 ? GetSubObj(decl, 0) : nullptr;
    if (name == nullptr || ObjType(name) != OBJ_NAME) {
        return {};
    }
    std::string text = ObjText(name);
    if (DeclKind(decl) == FUNCTION_KIND) {
        text += FUNCTION_SUFFIX;
    }
    return text;
}

KeySets BuildVariableKeySets(MathObj root, const KeySetLayout& layout,
                             const PaletteTextWidth& width) {
    KeyPlacer placer(layout, width);
    int32_t number = 0;
    for (int32_t i = root != nullptr ? FirstProp(root) : 0;
         root != nullptr && i < SubObjCount(root) && number < PALETTE_KEY_MAX; ++i) {
        MathObj row = GetSubObj(root, i);
        if (row == nullptr || ObjType(row) != OBJ_DECLARATION) {
            continue;
        }
        MathObj name = SubObjCount(row) > 0 ? GetSubObj(row, 0) : nullptr;
        if (name != nullptr && ObjType(name) == OBJ_NAME) {
            placer.place(row, number);
        }
        // Every declaration row counts, keyed or not, as GetNameFromKeyNum counts them.
        ++number;
    }
    return placer.finish();
}

} // namespace qv

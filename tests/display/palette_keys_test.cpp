// The variables palette's key sets: tabs only for a notebook without declarations, a key per
// declared name in its kind's set, numbered as GetNameFromKeyNum counts declarations.

#include "display/palette_keys.h"

#include <string>

#include <gtest/gtest.h>

#include "math/declarations.h"
#include "math/symbol_chars.h"
#include "support/notebook_fixture.h"

namespace qv::test {
namespace {

constexpr int32_t TEST_CHAR_WIDTH = 8;

KeySetLayout NormalLayout() {
    KeySetLayout layout;
    layout.metrics = kPaletteMetrics(1);
    layout.margin = 4;
    layout.tabPictures = {11, 12, 13, 14, 15};
    return layout;
}

int32_t FixedWidth(std::string_view text) {
    return static_cast<int32_t>(text.size()) * TEST_CHAR_WIDTH;
}

int32_t UsedCells(const PaletteGrid& grid) {
    int32_t n = 0;
    for (const PaletteCell& cell : grid.cells) {
        n += cell.code != 0 ? 1 : 0;
    }
    return n;
}

class PaletteKeys : public NotebookFixture {};

TEST_F(PaletteKeys, NoDeclarationsGiveKindTabsOnly) {
    const KeySets sets = BuildVariableKeySets(root(), NormalLayout(), &FixedWidth);
    for (int32_t kind = 1; kind <= KEY_SET_KINDS; ++kind) {
        SCOPED_TRACE(kind);
        const PaletteGrid& grid = sets[static_cast<size_t>(kind - 1)];
        EXPECT_EQ(grid.rows, KEY_SET_ROWS);
        EXPECT_EQ(UsedCells(grid), 2);
        EXPECT_EQ(grid.at(4, 0), (PaletteCell{0x6A10 + kind, 10 + kind}));
        EXPECT_EQ(grid.at(5, 0).code, 0x6A10 + kind);
        EXPECT_EQ(grid.selectedRow, 4);
        EXPECT_EQ(grid.selectedColumn, 0);
    }
}

// A function's key reads "f(x)" and is as wide as its text needs; its number is the
// declaration's among all declarations, which is what the key sends.
TEST_F(PaletteKeys, AFunctionKeyShowsItsArgumentAndNamesItsDeclaration) {
    (void)DeclareVar("x", CLASS_VARIABLE, root());
    MathObj f = DeclareVar("f", CLASS_FUNCTION, root());
    EXPECT_EQ(PaletteKeyText(f), "f(x)");
    const KeySets sets = BuildVariableKeySets(root(), NormalLayout(), &FixedWidth);
    const PaletteGrid& functions = sets[CLASS_FUNCTION - 1];
    // (24 + 2 x 4 + 4 x 8) / 24: two cells wide, two rows tall.
    const int32_t code = functions.at(0, 0).code;
    EXPECT_EQ(functions.at(0, 1).code, code);
    EXPECT_EQ(functions.at(1, 1).code, code);
    EXPECT_EQ(functions.at(0, 2).code, 0);
    bool isFunction = false;
    MathObj name = GetNameFromKeyNum(code, isFunction);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name, GetSubObj(f, 0));
    EXPECT_TRUE(isFunction);
    const PaletteGrid& variables = sets[CLASS_VARIABLE - 1];
    EXPECT_EQ(variables.at(0, 0).code & 0xFF00, VARIABLE_KEY_BASE);
    EXPECT_NE(variables.at(0, 0).code, code);
}

// Keys fill a column's even rows before the next column.
TEST_F(PaletteKeys, KeysFillAColumnDownwards) {
    for (const char* name : {"a", "b", "c"}) {
        (void)DeclareVar(name, CLASS_VARIABLE, root());
    }
    const KeySets sets = BuildVariableKeySets(root(), NormalLayout(), &FixedWidth);
    const PaletteGrid& grid = sets[CLASS_VARIABLE - 1];
    EXPECT_NE(grid.at(0, 0).code, 0);
    EXPECT_NE(grid.at(2, 0).code, 0);
    EXPECT_NE(grid.at(4, 0).code, 0);
    EXPECT_EQ(grid.at(4, 1).code, 0x6A12) << "the tab takes the first free column of row 4";
    EXPECT_EQ(grid.selectedColumn, 1);
}

} // namespace
} // namespace qv::test

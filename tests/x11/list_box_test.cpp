/*
 * Checks the list box arithmetic that turns slider values into scroll offsets, pixel positions
 * into rows, and rows into slider values.
 */
#include "x11/list_box.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Scrolling drops the fraction of a row: 45 from offset 100 is -55 pixels, so the list goes back
// two rows, to 60.
TEST(ListBoxView, RowsAndScrolling) {
    struct Case {
        const char* name = nullptr;
        ListView view;
        int32_t value = 0;
        int32_t expected = 0;
    };
    // Rows of 20 pixels in a 100-pixel view.
    constexpr Case OFFSETS[] = {
        {"less than a row does nothing", {30, 20, 100, 40}, 55, 40},
        {"2.5 rows scroll by 2", {30, 20, 100, 0}, 50, 40},
        {"back up by whole rows", {30, 20, 100, 100}, 45, 60},
    };
    for (const Case& c : OFFSETS) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xListScrollOffsetFor(c.view, c.value), c.expected);
    }
    constexpr ListView SCROLLED{30, 20, 100, 40};
    EXPECT_EQ(xListRowAt(SCROLLED, 0), 2);
    EXPECT_EQ(xListRowAt(SCROLLED, 70), 5);
}

// An answer of -1 means the row needs no scrolling. Otherwise half of 100 is taken from the row's
// top, 400 - 50 = 350 for row 20, and the result is held between 0 and 600 - 100 = 500.
TEST(ListBoxView, ShowingARowRecentresIt) {
    struct Case {
        const char* name = nullptr;
        ListView view;
        int32_t row = 0;
        int32_t expected = 0;
    };
    // Slider of 100 (the view height).
    constexpr Case CASES[] = {
        {"fully visible stays", {30, 20, 100, 0}, 2, -1},
        {"at the very top is recentred", {30, 20, 100, 40}, 2, 0},
        {"far below", {30, 20, 100, 0}, 20, 350},
        {"near the end is clamped", {30, 20, 100, 0}, 29, 500},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xListValueShowing(c.view, c.row, 100), c.expected);
    }
}

} // namespace
} // namespace qv

/*
 * Pins how names over 27 characters are shortened to 27: the first 25 stay, and the low byte of
 * the sum of the cut characters follows as two upper-case hexadecimal digits. Callback names get
 * their suffix after that cut.
 */
#include "dialogs/uid_name.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(UidName, CutsLongNamesWithTheTailChecksum) {
    struct Case {
        const char* name = nullptr;
        const char* full = nullptr;
        const char* expected = nullptr;
    };
    // With 28 characters the tail z, 0, 1 gives 0x7A + 0x30 + 0x31 = 0xDB; in the first case the
    // sum is 0x1C5, of which only C5 is kept.
    constexpr Case CASES[] = {
        {"tail t,t,o,n sums to 0xC5", "StarterNotebookPurchaseButton",
         "StarterNotebookPurchaseBuC5"},
        {"tail of a hexadecimal tag", "xPrinterSetupdlgItem_3_5a9f547b",
         "xPrinterSetupdlgItem_3_5aA1"},
        {"menu item", "MacArithRationalizeDenominator", "MacArithRationalizeDenomi24"},
        {"picture loses its suffix", "AutoSimplifyOffButtonOEImage", "AutoSimplifyOffButtonOEIm2D"},
        {"another picture", "SpaceCurveGraphButtonOEImage", "SpaceCurveGraphButtonOEIm2D"},
        {"string resource", "IndependenceDeclarationString", "IndependenceDeclarationStB0"},
        {"sum below 16 keeps its leading zero", "abcdefghijklmnopqrstuvwxy\x01\x02\x03",
         "abcdefghijklmnopqrstuvwxy06"},
        {"27 characters stay", "abcdefghijklmnopqrstuvwxyz0", "abcdefghijklmnopqrstuvwxyz0"},
        {"28 characters lose three", "abcdefghijklmnopqrstuvwxyz01", "abcdefghijklmnopqrstuvwxyDB"},
        {"short name", "xErrorDialog", "xErrorDialog"},
        {"empty", "", ""},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xUidName(c.full), c.expected);
    }
}

TEST(UidName, CallbackNameIsAppendedAfterTheCut) {
    // The result has 29 characters. Were the suffix added first, the tail ttonCB would sum to
    // 0x24A and the name would end in 4A.
    EXPECT_EQ(xUidCallbackName("StarterNotebookPurchaseButton"), "StarterNotebookPurchaseBuC5CB");
    EXPECT_EQ(xUidCallbackName("A11okbutton"), "A11okbuttonCB");
}

} // namespace
} // namespace qv

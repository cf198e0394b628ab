/*
 * Checks which result each dialog button callback leaves, with and without a modal dialog running.
 * A table pairs the callbacks with their expected results and one shared helper goes through it,
 * while a second test drives the inert item callback by setting the global modal flag itself.
 */
#include "dialogs/button_callbacks.h"

#include <gtest/gtest.h>

#include "support/button_results.h"
#include "x11/dialog.h"

namespace qv {
namespace {

// The first number is the result expected with no dialog running, the second with one running; -1
// means the callback sets none. So "about acknowledgements" gives -1 when idle and 2 in a dialog,
// while "keep" gives 0 either way.
constexpr test::ButtonCase CASES[] = {
    {"replace", &xReplaceFiledlgItem_1_5a968CB, 1, 1},
    {"keep", &xReplaceFiledlgItem_2_50290CB, 0, 0},
    {"error OK", &xErrordlgItem_1_5a9f547bCB, 1, 1},
    {"info OK", &xInfodlgItem_1_5a9f547bCB, 1, 1},
    {"context help OK", &xoContextHelpdlgItem_1_5aA1CB, 1, 1},
    {"web surf go on", &WebSurfdlgItem_1_f98CB, 1, 1},
    {"web surf not now", &WebSurfdlgItem_2_2e1aCB, 0, 0},
    {"web surf error OK", &WebSurfErrordlgItem_4_ac5CB, 1, 1},
    {"web surf error address is inert", &WebSurfErrorURLCB, -1, -1},
    {"integral table no", &LoadIntTablesNoNotThisTimeCB, 0, 0},
    {"integral table yes only while running", &LoadIntTablesYesGoAheadCB, -1, 1},
    {"large result leave it", &BigExpandNoNotThisTimeCB, 0, 0},
    {"large result go ahead only while running", &BigExpandYesGoAheadCB, -1, 1},
    {"large result numerically only while running", &BigExpandDoItNumericallyCB, -1, 2},
    {"large result check box is inert", &BigExpandDontAskCB, -1, -1},
    {"acknowledgements OK", &AckdlgItem_1CB, 1, 1},
    {"about OK", &Aboutbut3CB, 1, 1},
    {"about acknowledgements only while running", &Aboutbut2CB, -1, 2},
    {"language change", &ChangeLanguageChangeCB, 1, 1},
    {"language cancel", &ChangeLanguageCancelCB, 0, 0},
};

// Adds nothing to its base; TEST_F takes the suite name from the class.
class DialogState : public test::DialogStateTest {};

TEST_F(DialogState, ButtonCallbacksSetTheirResults) {
    test::ExpectButtonResults(CASES);
}

TEST_F(DialogState, InertCallbackAnswersWhetherADialogRuns) {
    // Setting the flag by hand needs no open dialog, and ending on false leaves this global
    // cleared.
    _inModalDialog = true;
    EXPECT_TRUE(xInertItemCallback());
    _inModalDialog = false;
    EXPECT_FALSE(xInertItemCallback());
}

} // namespace
} // namespace qv

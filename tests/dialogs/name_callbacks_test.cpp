/*
 * Checks the button callbacks of the naming dialogs in two ways. A table pairs callbacks with the
 * numbers expected from them, and one helper call checks the whole table. The class-menu callbacks
 * are instead called directly on a record held by a data scope, which is then examined for a
 * change.
 */
#include "dialogs/name_callbacks.h"

#include <gtest/gtest.h>

#include "dialogs/name_dialogs.h"
#include "support/button_results.h"
#include "x11/dialog.h"

namespace qv {
namespace {

// A result follows the button's role, not the number in its callback's name: stop asking gives 3
// in all four declare dialogs, though its callbacks are numbered 2, 3 and 4. Where the first
// number is not -1, it equals the second.
constexpr test::ButtonCase NAME_CASES[] = {
    {"normal declare", &DeclareNormaluDefCB, 2, 2},
    {"normal stop asking", &DeclareNormaldlgItem_2CB, 3, 3},
    {"one meaning stop asking", &DeclareSpecialdlgItem_2CB, 3, 3},
    {"one meaning own", &DeclareSpecialuserDefinedCB, -1, 2},
    {"one meaning built-in", &DeclareSpecialpreDefCB, -1, 1},
    {"two meanings stop asking", &DeclareSpecial2dlgItem_3CB, 3, 3},
    {"two meanings own", &DeclareSpecial2userDefinedCB, -1, 2},
    {"two meanings second", &DeclareSpecial2preDef2CB, -1, 5},
    {"two meanings first", &DeclareSpecial2preDefCB, -1, 1},
    {"three meanings stop asking", &DeclareSpecial3dlgItem_4CB, 3, 3},
    {"three meanings own", &DeclareSpecial3userDefinedCB, -1, 2},
    {"three meanings third", &DeclareSpecial3preDef3CB, -1, 6},
    {"three meanings second", &DeclareSpecial3preDef2CB, -1, 5},
    {"three meanings first", &DeclareSpecial3preDefCB, -1, 1},
    {"confirm name use", &ConfirmPredefNamedlgItem_1CB, 1, 1},
    {"confirm name cancel", &ConfirmPredefNamedlgItem_2CB, 0, 0},
    {"confirm name other", &ConfirmPredefNamedlgItem_3CB, -1, 2},
    {"choose name OK", &ChoosePredefNamedlgItem_1CB, 1, 1},
    {"choose name cancel", &ChoosePredefNamedlgItem_2CB, 0, 0},
    {"choose name field is inert", &ChoosePredefNameShortNameCB, -1, -1},
};

class NameCallbacks : public test::DialogStateTest {};

TEST_F(NameCallbacks, ButtonsSetTheirResults) {
    test::ExpectButtonResults(NAME_CASES);
}

// Without its menu's widget a class menu has no choice, and the record keeps its class; a
// record of another dialog is never touched.
TEST_F(NameCallbacks, AClassMenuWithoutAChoiceLeavesTheRecord) {
    DeclareDialogRecord record;
    record.kind = 5;
    // Declared after the record, so it is destroyed first, while the record it points to still
    // exists.
    const DialogDataScope scope(&record, 0);
    DeclareNormalvarClassCB(nullptr, nullptr, nullptr);
    DeclareSpecial3varClassCB(nullptr, nullptr, nullptr);
    EXPECT_EQ(record.kind, 5);
}

} // namespace
} // namespace qv

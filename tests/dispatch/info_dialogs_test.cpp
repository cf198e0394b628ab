/*
 * Runs the button callbacks of the info dialogs as one table of cases, each row pairing a callback
 * with the two numbers handed to ExpectButtonResults, so covering another button takes only
 * another row.
 */
#include "dispatch/info_dialogs.h"

#include <gtest/gtest.h>

#include "support/button_results.h"
#include "x11/dialog.h"

namespace qv {
namespace {

constexpr test::ButtonCase INFO_BUTTON_CASES[] = {
    {"get info OK", &GetInfodlgItem_1CB, 1, 1},
    {"get info more only while running", &GetInfoMoreCB, -1, 2},
    {"variable page OK", &MoreVarInfodlgItem_1CB, 1, 1},
    {"built-in name page OK", &MorePdefInfodlgItem_1CB, 1, 1},
    {"dependency page OK", &MoreContigInfodlgItem_1CB, 1, 1},
};

class InfoDialogState : public test::DialogStateTest {};

TEST_F(InfoDialogState, ButtonCallbacksSetTheirResults) {
    test::ExpectButtonResults(INFO_BUTTON_CASES);
}

} // namespace
} // namespace qv

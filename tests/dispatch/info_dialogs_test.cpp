#include "dispatch/info_dialogs.h"

#include <gtest/gtest.h>

#include "x11/dialog.h"

namespace qv {
namespace {

using InfoButtonCallback = void (*)(_WidgetRec*, void*, void*);

// What a callback leaves in _dialogResult, started from -1, outside and inside a modal
// dialog; -1 means "unchanged".
struct InfoButtonCase {
    const char* name = nullptr;
    InfoButtonCallback callback = nullptr;
    int32_t outside = -1;
    int32_t inside = -1;
};

constexpr InfoButtonCase INFO_BUTTON_CASES[] = {
    {"get info OK", &GetInfodlgItem_1CB, 1, 1},
    {"get info more only while running", &GetInfoMoreCB, -1, 2},
    {"variable page OK", &MoreVarInfodlgItem_1CB, 1, 1},
    {"built-in name page OK", &MorePdefInfodlgItem_1CB, 1, 1},
    {"dependency page OK", &MoreContigInfodlgItem_1CB, 1, 1},
};

class InfoDialogState : public ::testing::Test {
protected:
    void TearDown() override {
        _inModalDialog = false;
        _dialogResult = DIALOG_RUNNING;
    }
};

TEST_F(InfoDialogState, ButtonCallbacksSetTheirResults) {
    for (const InfoButtonCase& c : INFO_BUTTON_CASES) {
        SCOPED_TRACE(c.name);
        _inModalDialog = false;
        _dialogResult = DIALOG_RUNNING;
        c.callback(nullptr, nullptr, nullptr);
        EXPECT_EQ(_dialogResult, c.outside);
        _inModalDialog = true;
        _dialogResult = DIALOG_RUNNING;
        c.callback(nullptr, nullptr, nullptr);
        EXPECT_EQ(_dialogResult, c.inside);
    }
}

} // namespace
} // namespace qv

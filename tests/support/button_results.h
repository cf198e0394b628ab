#pragma once

// The dialog buttons' callbacks, run as a table: each callback is run outside and inside a
// modal dialog, and what it leaves in _dialogResult is checked.

#include <cstdint>
#include <span>

#include <gtest/gtest.h>

#include "x11/dialog.h"

namespace qv::test {

using ButtonCallback = void (*)(_WidgetRec*, void*, void*);

// What a callback leaves in _dialogResult, started from -1, outside and inside a modal
// dialog; -1 means "unchanged".
struct ButtonCase {
    const char* name = nullptr;
    ButtonCallback callback = nullptr;
    int32_t outside = -1;
    int32_t inside = -1;
};

// Leaves no modal dialog running and no result behind for the next test.
class DialogStateTest : public ::testing::Test {
protected:
    void TearDown() override {
        _inModalDialog = false;
        _dialogResult = DIALOG_RUNNING;
    }
};

inline void ExpectButtonResults(std::span<const ButtonCase> cases) {
    for (const ButtonCase& c : cases) {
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

} // namespace qv::test

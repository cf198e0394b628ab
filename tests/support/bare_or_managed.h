#pragma once

// A window test walked twice, by its bool parameter (or a case's `managed`): bare (no window
// manager, keys and clicks reach windows as the program alone arranges) and under a real window
// manager, started for the test on its display. X tests only.

#include <memory>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "support/window_fixture.h"
#include "support/window_manager.h"

namespace qv::test {

template <typename Base = WindowFixture, typename Param = bool>
class BareOrManaged : public Base, public ::testing::WithParamInterface<Param> {
protected:
    // Whether this walk runs under the window manager.
    [[nodiscard]] bool Managed() const {
        if constexpr (std::is_same_v<Param, bool>) {
            return this->GetParam();
        } else {
            return this->GetParam().managed;
        }
    }

    void SetUp() override {
        Base::SetUp();
        if (Managed()) {
            manager = std::make_unique<WindowManager>();
            ASSERT_TRUE(manager->running()) << "the window manager did not start";
        }
    }
    // The program's windows go before the manager: it would otherwise frame them again as
    // they close.
    void TearDown() override {
        Base::TearDown();
        manager.reset();
    }

    // Tells the screenshots of the two walks apart.
    std::string Suffix() const { return Managed() ? "-managed" : "-bare"; }

    std::unique_ptr<WindowManager> manager;
};

// Names the two walks of a suite instantiated over false and true: Bare, then Openbox.
inline std::string BareOrManagedName(const ::testing::TestParamInfo<bool>& managed) {
    return managed.param ? "Openbox" : "Bare";
}

} // namespace qv::test

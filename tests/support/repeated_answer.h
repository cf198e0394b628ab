#pragma once

// Answers every call of one dialog runner with the same result, as often as it is asked,
// for the scope of the object; any other runner fails the test and answers 0 (cancel).
// For code that asks a question a varying number of times (a formula question per factor).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "base/seam.h"
#include "x11/runner_seam.h"

namespace qv::test {

class RepeatedAnswer final : public DialogRunnerProvider {
public:
    RepeatedAnswer(std::string runner, int32_t result)
        : runner(std::move(runner))
        , result(result)
        , installed(*this) {}

    int32_t run(std::string_view called, void* /*record*/, RealRunner /*real*/) override {
        if (called != runner) {
            ADD_FAILURE() << "unexpected dialog runner called: " << called;
            return 0;
        }
        ++asked;
        return result;
    }

    // How often the runner was called.
    [[nodiscard]] int32_t count() const { return asked; }

private:
    std::string runner;
    int32_t result = 0;
    int32_t asked = 0;
    ScopedSeam<DialogRunnerProvider> installed;
};

} // namespace qv::test

#pragma once

// Answers every dialog runner as if its default button were pressed with the values the
// caller put in the record, for the scope of the object; counts the questions. For the
// headless notebook test, where graph requests ask for variables and titles.

#include <cstdint>
#include <string_view>

#include "base/seam.h"
#include "x11/runner_seam.h"

namespace qv::test {

class DefaultAnswers final : public DialogRunnerProvider {
public:
    DefaultAnswers()
        : installed(*this) {}

    int32_t run(std::string_view /*runner*/, void* /*record*/, RealRunner /*real*/) override {
        ++asked;
        return 1;
    }

    [[nodiscard]] int32_t count() const { return asked; }

private:
    int32_t asked = 0;
    ScopedSeam<DialogRunnerProvider> installed;
};

} // namespace qv::test

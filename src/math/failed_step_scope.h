#pragma once

// What a fold or a drop that fails leaves: the paths it remembered for its step forgotten and
// the selection's highlight shown again. A scope left normally keeps both for the step.

#include <exception>

#include "math/steps.h"
#include "math/view_services.h"

namespace qv {

class FailedStepScope {
public:
    FailedStepScope() = default;
    ~FailedStepScope() {
        if (std::uncaught_exceptions() > exceptions) {
            ForgetRemembered();
            ShowSelection(true);
        }
    }
    FailedStepScope(const FailedStepScope&) = delete;
    FailedStepScope& operator=(const FailedStepScope&) = delete;
    FailedStepScope(FailedStepScope&&) = delete;
    FailedStepScope& operator=(FailedStepScope&&) = delete;

private:
    int exceptions = std::uncaught_exceptions();
};

} // namespace qv

#pragma once

// Every dialog runner enters through this seam, so tests can answer dialogs by script.

#include <cstdint>
#include <string_view>

#include "base/seam.h"

namespace qv {

// A runner's real body: shows the dialog for `record` and answers the result code.
using RealRunner = int32_t (*)(void* record);

class DialogRunnerProvider {
public:
    DialogRunnerProvider() = default;
    virtual ~DialogRunnerProvider() = default;
    DialogRunnerProvider(const DialogRunnerProvider&) = delete;
    DialogRunnerProvider& operator=(const DialogRunnerProvider&) = delete;
    DialogRunnerProvider(DialogRunnerProvider&&) = delete;
    DialogRunnerProvider& operator=(DialogRunnerProvider&&) = delete;

    virtual int32_t run(std::string_view runner, void* record, RealRunner real) = 0;
};

template <>
struct SeamDefault<DialogRunnerProvider> {
    static DialogRunnerProvider& instance();
};

// Runs the runner named `runner` (its public name, e.g. "RunAboutDialog").
int32_t xRunDialogRunner(std::string_view runner, void* record, RealRunner real);

} // namespace qv

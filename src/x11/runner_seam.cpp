/*
 * Passes each dialog runner through the seam's current provider; the default one ignores the
 * runner's name, calls the real body with the record and returns its code unchanged.
 */
#include "x11/runner_seam.h"

namespace qv {
namespace {

class RealDialogRunners final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view /*runner*/, void* record, RealRunner real) override {
        return real(record);
    }
};

} // namespace

DialogRunnerProvider& SeamDefault<DialogRunnerProvider>::instance() {
    static RealDialogRunners provider;
    return provider;
}

int32_t xRunDialogRunner(std::string_view runner, void* record, RealRunner real) {
    return seam<DialogRunnerProvider>().run(runner, record, real);
}

} // namespace qv

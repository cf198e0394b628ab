// The main of the tests that link the whole program: they may open a display.

#include <cstdint>
#include <string_view>

#include "base/seam.h"
#include "dialogs/name_dialogs.h"
#include "support/allocated_display.h"
#include "support/test_run.h"
#include "x11/graphics.h"
#include "x11/runner_seam.h"

namespace qv::test {
namespace {

// Without a display no question can be shown: a built-in symbol then takes the name proposed,
// as a user who accepts the proposal would, so headless tests reach the symbols they use.
class HeadlessNaming final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* record, RealRunner real) override {
        if (xgGraph.xoDisplay == nullptr && runner == "RunConfirmPredefNameDialog") {
            return static_cast<PredefNameRecord*>(record)->editText[0] != '\0' ? PREDEF_ACCEPT
                                                                               : PREDEF_CANCEL;
        }
        return real(record);
    }
};

} // namespace
} // namespace qv::test

int main(int argc, char** argv) {
    if (qv::test::ListFreshProcessSuites(argc, argv)) {
        return 0;
    }
    qv::test::UseAllocatedDisplay();
    qv::test::HeadlessNaming naming;
    const qv::ScopedSeam<qv::DialogRunnerProvider> answers(naming);
    return qv::test::RunTests(argc, argv);
}

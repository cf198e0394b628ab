#pragma once

// Takes every proposal of the naming questions, as a user who presses Return does: names
// are declared with the kind proposed, built-in names get their built-in meaning, a proposed
// name for a built-in symbol is accepted. Any other dialog is recorded in `others` and
// cancelled, so nothing under test can wait on a question. For the scope of the object.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/seam.h"
#include "math/questions.h"
#include "x11/runner_seam.h"

namespace qv::test {

class ProposalsTaken final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* record, RealRunner /*real*/) override {
        if (runner == "RunDeclareNormalDialog") {
            return 0;
        }
        if (runner.starts_with("RunDeclare")) {
            return DECLARE_FIRST_SYMBOL;
        }
        if (runner == "RunConfirmPredefNameDialog") {
            return static_cast<PredefNameRecord*>(record)->editText[0] != '\0' ? PREDEF_ACCEPT
                                                                               : PREDEF_CANCEL;
        }
        others.emplace_back(runner);
        return 0;
    }
    std::vector<std::string> others;

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

} // namespace qv::test

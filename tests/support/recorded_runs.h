#pragma once

// Every question runs as the real dialog, for the scope of the object; each run's runner and
// result are kept in the order the runs ended.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/seam.h"
#include "x11/runner_seam.h"

namespace qv::test {

class RecordedQuestionRuns final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view runner, void* record, RealRunner real) override {
        const int32_t result = real(record);
        ended.emplace_back(runner, result);
        return result;
    }

    std::vector<std::pair<std::string, int32_t>> ended;

private:
    ScopedSeam<DialogRunnerProvider> installed{*this};
};

} // namespace qv::test

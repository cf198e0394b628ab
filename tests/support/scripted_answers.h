#pragma once

// Answers dialog runners from a script, in order, for the scope of the object. A runner
// that is not next in the script fails the test and answers 0 (cancel).

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "x11/runner_seam.h"

namespace qv::test {

class ScriptedAnswers final : public DialogRunnerProvider {
public:
    // Fills the runner's data record before the answer is returned.
    using Fill = std::function<void(void* record)>;

    ScriptedAnswers();
    ~ScriptedAnswers() override;
    ScriptedAnswers(const ScriptedAnswers&) = delete;
    ScriptedAnswers& operator=(const ScriptedAnswers&) = delete;
    ScriptedAnswers(ScriptedAnswers&&) = delete;
    ScriptedAnswers& operator=(ScriptedAnswers&&) = delete;

    // The next call of `runner` answers `result`, after `fill` has changed the record.
    void expect(std::string runner, int32_t result, Fill fill = nullptr);

    int32_t run(std::string_view runner, void* record, RealRunner real) override;

    // Runners called so far, in order.
    [[nodiscard]] const std::deque<std::string>& calls() const { return called; }

private:
    struct Answer {
        std::string runner;
        int32_t result = 0;
        Fill fill;
    };
    std::deque<Answer> script;
    std::deque<std::string> called;
    ScopedSeam<DialogRunnerProvider> installed;
};

} // namespace qv::test

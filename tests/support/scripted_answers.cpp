/*
 * Hands out expected dialog answers strictly from the front of a queue; a call out of turn fails
 * the test but leaves the queue as it was, and answers still queued at destruction fail it too.
 */
#include "support/scripted_answers.h"

#include <gtest/gtest.h>

namespace qv::test {

ScriptedAnswers::ScriptedAnswers()
    : installed(*this) {
}

ScriptedAnswers::~ScriptedAnswers() {
    for (const Answer& left : script) {
        ADD_FAILURE() << "scripted dialog answer never asked for: " << left.runner;
    }
}

void ScriptedAnswers::expect(std::string runner, int32_t result, Fill fill) {
    script.push_back(Answer{std::move(runner), result, std::move(fill)});
}

int32_t ScriptedAnswers::run(std::string_view runner, void* record, RealRunner /*real*/) {
    called.emplace_back(runner);
    if (script.empty() || script.front().runner != runner) {
        ADD_FAILURE() << "unscripted dialog runner called: " << runner;
        return 0;
    }
    // Taken off the queue before the fill runs, so a fill that itself calls a runner meets the
    // following answer.
    Answer next = std::move(script.front());
    script.pop_front();
    if (next.fill) {
        next.fill(record);
    }
    return next.result;
}

} // namespace qv::test

#pragma once

// Test keys and the notebook test runner. Once the hidden key sequence has been typed, the
// function keys fill the selection with random values and run a regression test written as
// a notebook: directive comments name a command, each case is a statement, the row after it
// the produced result and the next one the expected result.

#include <cstdint>

#include "math/forward.h"

namespace qv {

// The key sequence that switches the test keys on.
constexpr const char* TEST_KEY_SEQUENCE = "quomblerz";

// 1 when the key was consumed by the test keys, else 0.
int32_t CheckTestKeySequence(int32_t keyCode);
// Whether the sequence has been typed.
[[nodiscard]] bool TestKeysOn();
// Runs one test action (numbers without an action do nothing).
void RunTestAction(int32_t action);
// Runs the notebook test over the rows of a theory. A failing case throws 66330.
void RunNotebookTest(MathObj theory);
// The next pseudo-random value, in -32768..32767.
int32_t TestRandom();
// Starts the random values again from their first (for tests).
void ResetTestRandom();

} // namespace qv

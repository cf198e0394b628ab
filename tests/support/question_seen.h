#pragma once

// The moment from which a key is typed at the running question: once it has been on the screen
// longer than anyone takes to react to it, by the server's own clock. A key typed sooner, at the
// question or at the notebook it came from, was typed on from before and waits for the notebook
// (x11/question_hold.h). X tests only.

namespace qv::test {

// Handles events until the running question has been on the screen longer than a person's
// quickest reaction by the server's clock (read from the notice of a property changed on a
// window of a connection of the test's own); false when that did not come within the bound of
// every wait.
[[nodiscard]] bool WaitUntilQuestionSeenLongEnough();

} // namespace qv::test

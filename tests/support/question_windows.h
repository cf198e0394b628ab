#pragma once

// The questions a program run as a process of its own asks, each acted on once it shows on
// the screen and followed until it has gone: a key typed for a question not yet shown would
// reach whatever has the focus then.

#include <functional>
#include <string>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): an X type

namespace qv::test {

// Sleeps a little: what a wait does between its looks when it serves nothing meanwhile.
void Nap();

// A window of another program, found once it shows. The program may show the same window
// again at once for its next question, too soon for a search to see it gone: the window is
// followed from the moment it is found through a connection of the test's own, which reads
// its unmap.
class QuestionWindow {
public:
    // Waits until a window that xdotool's search `how` ("--name", "--classname") finds by
    // `pattern` shows; `meanwhile` runs between looks (a test that serves the program, as the
    // clipboard's owner, handles its own events there). No window (an empty id) when none
    // showed within the bound of every wait.
    QuestionWindow(const std::string& how, const std::string& pattern,
                   const std::function<void()>& meanwhile = Nap);
    ~QuestionWindow();
    QuestionWindow(const QuestionWindow&) = delete;
    QuestionWindow& operator=(const QuestionWindow&) = delete;
    QuestionWindow(QuestionWindow&&) = delete;
    QuestionWindow& operator=(QuestionWindow&&) = delete;

    // Its id as xdotool takes it; empty when none showed.
    [[nodiscard]] const std::string& id() const { return found; }
    // Waits until it has left the screen; false when it stayed for the bound of every wait.
    [[nodiscard]] bool waitGone(const std::function<void()>& meanwhile = Nap);

private:
    std::string found;
    _XDisplay* display = nullptr;
    unsigned long window = 0;
};

// Waits until the question's window `id` (as xdotool gives it) has been on the screen longer
// than a person's quickest reaction by the server's clock, counted from the program's own mark
// that it showed (a key typed sooner to press its button is refused); false when that did not
// come within the bound of every wait.
[[nodiscard]] bool WaitUntilSeenLongEnough(const std::string& id,
                                           const std::function<void()>& meanwhile = Nap);

// When `id` is one of the program's dialogs (a dialog shell, whose class name ends in
// "_popup"), waits as WaitUntilSeenLongEnough does; any other window is ready at once. False
// when a dialog was not seen long enough within the bound.
[[nodiscard]] bool WaitUntilReadable(const std::string& id);

// Types `keys` (xdotool key names) into the window of the class `pattern` (xdotool's
// --classname) once it has been on the screen long enough to be read, and waits until it has
// gone. False when it never showed or
// stayed.
[[nodiscard]] bool AnswerQuestion(const std::string& pattern, const std::string& keys,
                                  const std::function<void()>& meanwhile = Nap);

} // namespace qv::test

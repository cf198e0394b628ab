#pragma once

// An output a program a test starts may write to that stops taking what it is given, as a
// user's session can leave standard error: a pipe whose reader no longer reads (a pager or a
// logger that stalled), or a terminal whose output the user stopped with Ctrl+S.

namespace qv::test {

class StalledOutput {
public:
    enum class Kind { PIPE, TERMINAL };

    // Takes what is written until stall(); `ok()` is false when it could not be made.
    explicit StalledOutput(Kind kind);
    ~StalledOutput();
    StalledOutput(const StalledOutput&) = delete;
    StalledOutput& operator=(const StalledOutput&) = delete;
    StalledOutput(StalledOutput&&) = delete;
    StalledOutput& operator=(StalledOutput&&) = delete;

    [[nodiscard]] bool ok() const { return writeEnd >= 0 && otherEnd >= 0; }
    // The descriptor the program is given to write to.
    [[nodiscard]] int programEnd() const { return writeEnd; }
    // Fills the pipe, or sends the terminal Ctrl+S; true once a write to it would wait. What
    // was written is never read.
    [[nodiscard]] bool stall() const;

private:
    Kind kind;
    // The pipe's writing end, or the terminal the program writes to.
    int writeEnd = -1;
    // The pipe's reading end, or the terminal's controlling side.
    int otherEnd = -1;
};

} // namespace qv::test

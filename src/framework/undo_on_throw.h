#pragma once

#include <exception>
#include <utility>

// Work half done when an exception leaves a scope is taken back on the way out: the undo runs
// only when the scope is left by an exception, never when it ends normally.

namespace qv {

template <class Undo>
class UndoOnThrow {
public:
    explicit UndoOnThrow(Undo undo)
        : undo(std::move(undo))
        , exceptions(std::uncaught_exceptions()) {}
    ~UndoOnThrow() {
        if (std::uncaught_exceptions() > exceptions) {
            undo();
        }
    }
    UndoOnThrow(const UndoOnThrow&) = delete;
    UndoOnThrow& operator=(const UndoOnThrow&) = delete;
    UndoOnThrow(UndoOnThrow&&) = delete;
    UndoOnThrow& operator=(UndoOnThrow&&) = delete;

private:
    Undo undo;
    int exceptions;
};

} // namespace qv

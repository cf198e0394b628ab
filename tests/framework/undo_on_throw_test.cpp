#include "framework/undo_on_throw.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Half-done work is taken back when its scope is left by an exception, and kept when the scope
// ends normally, also when that scope runs while another exception unwinds the stack (a
// destructor's own work must not be undone for an error that is not its own).
TEST(UndoOnThrow, UndoesOnlyWhenItsOwnScopeIsLeftByAnException) {
    int undone = 0;
    {
        const UndoOnThrow undo([&undone] { ++undone; });
    }
    EXPECT_EQ(undone, 0);

    EXPECT_THROW(
        {
            const UndoOnThrow undo([&undone] { ++undone; });
            throw std::runtime_error("failed");
        },
        std::runtime_error);
    EXPECT_EQ(undone, 1);

    // A scope that opens and ends inside a destructor run by the unwinding.
    struct EndsWhileUnwinding {
        int& undone;
        ~EndsWhileUnwinding() {
            const UndoOnThrow undo([this] { ++undone; });
        }
    };
    EXPECT_THROW(
        {
            const EndsWhileUnwinding inner{undone};
            throw std::runtime_error("failed");
        },
        std::runtime_error);
    EXPECT_EQ(undone, 1);
}

} // namespace
} // namespace qv

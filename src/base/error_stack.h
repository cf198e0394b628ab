#pragma once

// The error stack. A failing operation throws a numeric error code (also the id of its
// message string) to the innermost error frame. Frames are scope objects that count the
// nesting depth; the catching side shows the code, restores state or passes it on.

#include <cstdint>
#include <new>

#include "base/error_codes.h"

namespace qv {

// The one exception type that travels between project functions.
struct QvError {
    int32_t code = 0;
};

// Running out of memory is thrown as this type: it is also a std::bad_alloc, so the
// new-handler may throw it out of operator new as the language requires, while project code
// still catches it as a QvError with the code oOutOfMemoryError.
struct QvOutOfMemory : std::bad_alloc, QvError {
    QvOutOfMemory()
        : QvError{oOutOfMemoryError} {}
};

// At most this many frames are in use; asking for one more throws xTooDeeplyNestedError.
constexpr int32_t ERROR_STACK_FRAMES = 36;
// The error parameter keeps at most this many characters.
constexpr int32_t ERROR_PARAM_MAX = 255;
// Shown for codes that are not string ids.
constexpr const char* INTERNAL_ERROR_TEXT = "Internal Error.";

// Raises the depth; throws xTooDeeplyNestedError (adding no frame) when all are in use.
void xPushErrorFrame();
// Lowers the depth; at depth 0 logs "Error Stack Underflow" and leaves it at 0.
void xPopErrorFrame() noexcept;
// Number of frames in use.
[[nodiscard]] int32_t xErrorDepth() noexcept;

// A guarded step: `try { ErrorFrame frame; ... } catch (const QvError& e) { ... }`.
class ErrorFrame {
public:
    ErrorFrame() { xPushErrorFrame(); }
    ~ErrorFrame() { xPopErrorFrame(); }
    ErrorFrame(const ErrorFrame&) = delete;
    ErrorFrame& operator=(const ErrorFrame&) = delete;
    ErrorFrame(ErrorFrame&&) = delete;
    ErrorFrame& operator=(ErrorFrame&&) = delete;
};

// Throws QvError{code}; oOutOfMemoryError travels as QvOutOfMemory.
[[noreturn]] void xThrowError(int32_t code);
// Throws `code` unless it is 0; returns 0 otherwise. Passes a caught code on after clean-up.
int32_t xThrowIfError(int32_t code);
// Arms the error parameter with `path`, then throws `code`.
[[noreturn]] void xThrowFileError(const char* path, int32_t code);

// A question the user cancelled: the command unwinds with oUserInterruptError, as after
// Escape, but the user chose it, so no alert follows (xErrorAlert asks xTakeCancelChosen).
[[noreturn]] void xThrowCancel();
// True once after xThrowCancel, until asked or until xThrowError throws the same code (an
// interruption by Escape); then false.
[[nodiscard]] bool xTakeCancelChosen() noexcept;

// With a text: keeps its first 255 characters and arms the parameter. With null: disarms.
void xSetErrorParam(const char* text);
// The parameter while armed, else null.
[[nodiscard]] const char* xGetErrorParam() noexcept;

// The string resource whose id is the code; below 0x10000 the message of a system error a file
// operation meets (SystemErrorMessage), and "Internal Error." for any other code.
[[nodiscard]] const char* xErrorMessageText(int32_t code);

// The messages have no state to clear under exceptions; kept for the callers that ask.
inline void xClearFatalErrorFlag() noexcept {
}

} // namespace qv

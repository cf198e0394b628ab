/*
 * Turns numeric codes into C++ exceptions and keeps the nesting count, the error parameter and the
 * cancel flag in file-level variables without a lock. A frame only counts; the unwinding is the
 * exception's work. The parameter and the flag outlive the throw, so the catching side can still
 * read them.
 */
#include "base/error_stack.h"

#include <array>
#include <cstring>

#include "base/assert_log.h"
#include "base/string_resources.h"
#include "base/system_errors.h"

namespace qv {
namespace {

int32_t depth = 0;

struct ErrorParam {
    std::array<char, ERROR_PARAM_MAX + 1> text{};
    bool armed = false;
};
ErrorParam param;

// The oUserInterruptError in flight came from a cancelled question, not from Escape.
bool cancelChosen = false;

} // namespace

void xPushErrorFrame() {
    // Throws before counting: the ErrorFrame constructor then never finishes, its destructor does
    // not run, and the depth rightly stays at 36.
    if (depth >= ERROR_STACK_FRAMES) {
        xThrowError(xTooDeeplyNestedError);
    }
    ++depth;
}

void xPopErrorFrame() noexcept {
    if (depth > 0) {
        --depth;
        return;
    }
    xAssertFailed("xdebug", 0, "Error Stack Underflow");
}

int32_t xErrorDepth() noexcept {
    return depth;
}

void xThrowError(int32_t code) {
    if (code == oUserInterruptError) {
        // An interruption thrown by code is Escape, which the user is told about, even when
        // a cancelled question before it was swallowed unreported.
        cancelChosen = false;
    }
    if (code == oOutOfMemoryError) {
        throw QvOutOfMemory{};
    }
    throw QvError{code};
}

int32_t xThrowIfError(int32_t code) {
    if (code != 0) {
        xThrowError(code);
    }
    return 0;
}

void xThrowFileError(const char* path, int32_t code) {
    // The parameter comes first, since nothing after the throw would run.
    xSetErrorParam(path);
    xThrowError(code);
}

void xThrowCancel() {
    cancelChosen = true;
    throw QvError{oUserInterruptError};
}

bool xTakeCancelChosen() noexcept {
    const bool chosen = cancelChosen;
    cancelChosen = false;
    return chosen;
}

void xSetErrorParam(const char* text) {
    if (text == nullptr) {
        param.text[0] = '\0';
        param.armed = false;
        return;
    }
    // A 300-character text is cut to 255, which leaves index 255, the last of the 256 bytes, for
    // the terminator.
    const size_t length = strnlen(text, ERROR_PARAM_MAX);
    std::memcpy(param.text.data(), text, length);
    param.text[length] = '\0';
    param.armed = true;
}

const char* xGetErrorParam() noexcept {
    return param.armed ? param.text.data() : nullptr;
}

const char* xErrorMessageText(int32_t code) {
    if (code < FIRST_STRING_ID) {
        const int32_t message = SystemErrorMessage(code);
        return message != 0 ? xGetResString(message) : INTERNAL_ERROR_TEXT;
    }
    return xGetResString(code);
}

} // namespace qv

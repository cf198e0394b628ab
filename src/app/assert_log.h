#pragma once

// The assertion log. A failed internal check never stops the program: it appends one line
// to an in-memory log that crash reports include, and the work goes on.

#include <string>

namespace qv {

// Appends "Assertion failure (<text>) on (<file>:<line>)\n" to the logged info.
void xAssertFailed(const char* file, unsigned line, const char* text) noexcept;

// Everything logged so far; it only grows.
[[nodiscard]] const std::string& xLoggedInfo() noexcept;

} // namespace qv

// Logs `text` when `cond` is false and carries on.
#define QV_CHECK(cond, text)                                                                       \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            ::qv::xAssertFailed(__FILE__, __LINE__, (text));                                       \
        }                                                                                          \
    } while (false)

#pragma once

// The assertion log. A failed internal check never stops the program: it appends one line
// to an in-memory log that crash reports include, and the work goes on. The plug-in pipe
// reader logs from its own thread, so the log takes a lock of its own.

#include <string>

namespace qv {

// Appends "Assertion failure (<text>) on (<file>:<line>)\n" to the logged info, until the
// log holds 1 MiB; a last line then says that later ones are dropped.
void xAssertFailed(const char* file, unsigned line, const char* text) noexcept;

// A copy of everything logged so far; the log only grows.
[[nodiscard]] std::string xLoggedInfo();

} // namespace qv

// Logs `text` when `cond` is false and carries on.
#define QV_CHECK(cond, text)                                                                       \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            ::qv::xAssertFailed(__FILE__, __LINE__, (text));                                       \
        }                                                                                          \
    } while (false)

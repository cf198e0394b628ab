#pragma once

// The message of each system error (an errno value thrown with a path) that a file operation
// can meet: what happened and what to do, instead of "Internal Error.".

#include <cstdint>

namespace qv {

// The string id of the message for system error `code`: its own for the errors a file
// operation commonly meets, SysFileError for the rarer ones, and 0 for any other code (shown
// as "Internal Error."). A missing file is thrown as oFileNotFoundError, not as ENOENT.
[[nodiscard]] int32_t SystemErrorMessage(int32_t code) noexcept;

} // namespace qv

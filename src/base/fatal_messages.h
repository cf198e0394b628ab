#pragma once

// The few messages the program prints by design, before it can show an alert.

#include <cstdint>

namespace qv {

// The resource manager's statuses that have a message of their own; the X layer, which
// includes the manager's header, checks that they are its values.
constexpr int32_t INTERFACE_FILE_NOT_FOUND = 2;
constexpr int32_t INTERFACE_FILE_NOT_VALID = 26;

// The interface file could not be opened (`status` is the resource manager's status):
// prints what the user can do on standard output and ends the program with status 1.
[[noreturn]] void xExitInterfaceFileError(int32_t status);

// The lines printed for `status`, for the function above and its tests.
[[nodiscard]] const char* xInterfaceFileErrorText(int32_t status);

} // namespace qv

#pragma once

// The child processes of a program a test started, as /proc lists them: the writer of a
// recovery copy, which a test may stop or wait for.

#include <sys/types.h>

namespace qv::test {

// A child of `parent` other than `besides`, waiting up to `seconds`; 0 when none came.
[[nodiscard]] pid_t WaitForChildOf(pid_t parent, int seconds = 20, pid_t besides = 0);

} // namespace qv::test

#pragma once

// Which built-in functions keep a real argument real: the value ranges and the derivative
// rules ask the same question and must get the same answer.

#include <cstdint>

namespace qv {

// True for the built-in functions that are real at every real argument (away from their poles).
[[nodiscard]] bool IsRealFunction(int32_t code);

} // namespace qv

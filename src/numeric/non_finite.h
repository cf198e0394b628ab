#pragma once

// The IEEE values numeric code returns for undefined and unbounded results.

#include <limits>

namespace qv {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

} // namespace qv

#pragma once

// A number a test takes from its environment, such as the seed of a walk.

#include <cstdint>
#include <cstdlib>

namespace qv::test {

// The number in the variable `name`, or `otherwise` when it is unset or empty.
inline int64_t EnvNumber(const char* name, int64_t otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoll(text) : otherwise;
}

} // namespace qv::test

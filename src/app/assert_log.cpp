#include "app/assert_log.h"

#include <array>
#include <cstdio>

namespace qv {
namespace {

// One formatted line never exceeds this; longer texts are cut.
constexpr size_t ASSERT_LINE_BUFFER = 2048;

std::string& loggedInfo() noexcept {
    static std::string log;
    return log;
}

} // namespace

void xAssertFailed(const char* file, unsigned line, const char* text) noexcept {
    std::array<char, ASSERT_LINE_BUFFER> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "Assertion failure (%s) on (%s:%u)\n",
                  text != nullptr ? text : "", file != nullptr ? file : "", line);
    try {
        loggedInfo() += buffer.data();
    } catch (...) {
        // Out of memory while logging: the line is lost, the program goes on.
        return;
    }
}

const std::string& xLoggedInfo() noexcept {
    return loggedInfo();
}

} // namespace qv

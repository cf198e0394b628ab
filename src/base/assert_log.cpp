#include "base/assert_log.h"

#include <array>
#include <cstdio>
#include <mutex>

namespace qv {
namespace {

// One formatted line never exceeds this; longer texts are cut.
constexpr size_t ASSERT_LINE_BUFFER = 2048;
// A check that fails in a loop, or a plug-in host that sends bad messages without end, must
// not eat memory: past this size the log takes no more lines.
constexpr size_t ASSERT_LOG_LIMIT = size_t{1} << 20U;
constexpr const char* LOG_FULL_LINE = "Assertion log full: later lines dropped\n";

std::string& loggedInfo() noexcept {
    static std::string log;
    return log;
}

std::mutex& logMutex() noexcept {
    static std::mutex mutex;
    return mutex;
}

} // namespace

void xAssertFailed(const char* file, unsigned line, const char* text) noexcept {
    std::array<char, ASSERT_LINE_BUFFER> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "Assertion failure (%s) on (%s:%u)\n",
                  text != nullptr ? text : "", file != nullptr ? file : "", line);
    try {
        const std::lock_guard<std::mutex> lock(logMutex());
        std::string& log = loggedInfo();
        if (log.size() >= ASSERT_LOG_LIMIT) {
            return;
        }
        log += buffer.data();
        if (log.size() >= ASSERT_LOG_LIMIT) {
            log += LOG_FULL_LINE;
        }
    } catch (...) {
        // Out of memory while logging: the line is lost, the program goes on.
        return;
    }
}

std::string xLoggedInfo() {
    const std::lock_guard<std::mutex> lock(logMutex());
    return loggedInfo();
}

} // namespace qv

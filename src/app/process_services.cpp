/*
 * Edits the argument list in place, derives ticks from the system time behind the TickClock seam,
 * and judges recursion depth by comparing addresses of a local variable.
 */
#include "app/process_services.h"

#include <strings.h>
#include <sys/time.h>

namespace qv {
namespace {

constexpr uint32_t TICKS_PER_SECOND = 100;
constexpr uint32_t MICROSECONDS_PER_TICK = 10'000;

class SystemTickClock final : public TickClock {
public:
    // With 12 s and 345,678 µs this gives 1200 + 34 = 1234.
    uint32_t ticks() override {
        timeval now{};
        gettimeofday(&now, nullptr);
        // Wrap-around is intended: callers compare tick differences.
        return static_cast<uint32_t>(now.tv_sec) * TICKS_PER_SECOND +
               static_cast<uint32_t>(now.tv_usec) / MICROSECONDS_PER_TICK;
    }
};

} // namespace

TickClock& SeamDefault<TickClock>::instance() {
    static SystemTickClock clock;
    return clock;
}

char* xTakeArgOption(int& argc, char** argv, const char* option, int count) {
    for (int i = 0; i < argc; ++i) {
        if (strcasecmp(argv[i], option) != 0) {
            continue;
        }
        const bool last = i == argc - 1;
        char* result = last ? argv[i] : argv[i + 1];
        const int removed = last ? 1 : count;
        // Moves the terminating null down as well: taking "-x 5" out of {qv, -x, 5, a} with count
        // 2 leaves {qv, a, null} and argc 2.
        for (int j = i; j + removed <= argc; ++j) {
            argv[j] = argv[j + removed];
        }
        argc -= removed;
        return result;
    }
    return nullptr;
}

int32_t xTickCount() {
    return static_cast<int32_t>(seam<TickClock>().ticks());
}

bool xStackTooDeep() noexcept {
    static intptr_t base = 0;
    volatile char marker = 0;
    const auto here = reinterpret_cast<intptr_t>(&marker);
    if (base == 0) {
        base = here;
        return false;
    }
    // Assumes a stack growing towards lower addresses. A caller above the base gives a negative
    // difference, hence false.
    return base - here > STACK_DEPTH_LIMIT;
}

} // namespace qv

/*
 * Times one open with two flags that hand over: _timing lets phases report from NoteOpenStarted
 * until the first rows are drawn, then _graphTiming does the same for graphs. Times and fault
 * counts are differences from the values NoteOpenStarted took.
 */
#include "notebook/open_timing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace qv {
namespace {

bool _timing = false;
bool _graphTiming = false;
std::chrono::steady_clock::time_point _openStarted;

// Minor and major page faults together, counted since the process began, so the reports subtract
// _faultsStarted.
long Faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}
long _faultsStarted = 0;

} // namespace

void NoteOpenPhase(const char* name) {
    if (!_timing) {
        return;
    }
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - _openStarted;
    std::fprintf(stderr, "phase %s: %.1f ms, %ld faults\n", name, elapsed.count(),
                 Faults() - _faultsStarted);
}

void NoteOpenStarted() {
    _timing = std::getenv("QV_OPEN_TIMING") != nullptr;
    // A repeated start silences graph reports until rows have been drawn again.
    _graphTiming = false;
    _faultsStarted = Faults();
    _openStarted = std::chrono::steady_clock::now();
}

void NoteRowsDrawn(void (*waitForServer)()) {
    if (!_timing) {
        return;
    }
    // Cleared before the wait, so that a further drawing, even one during it, reports nothing.
    _timing = false;
    if (waitForServer != nullptr) {
        waitForServer();
    }
    _graphTiming = true;
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - _openStarted;
    std::fprintf(stderr, "open to drawn: %.1f ms\n", elapsed.count());
    std::fprintf(stderr, "faults at drawn: %ld\n", Faults() - _faultsStarted);
}

void NoteGraphDrawn() {
    if (!_graphTiming) {
        return;
    }
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - _openStarted;
    std::fprintf(stderr, "graph drawn: %.1f ms\n", elapsed.count());
}

} // namespace qv

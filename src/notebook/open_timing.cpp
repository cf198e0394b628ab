#include "notebook/open_timing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qv {
namespace {

bool _timing = false;
bool _graphTiming = false;
std::chrono::steady_clock::time_point _openStarted;

} // namespace

void NoteOpenStarted() {
    _timing = std::getenv("QV_OPEN_TIMING") != nullptr;
    _graphTiming = false;
    _openStarted = std::chrono::steady_clock::now();
}

void NoteRowsDrawn() {
    if (!_timing) {
        return;
    }
    _timing = false;
    _graphTiming = true;
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - _openStarted;
    std::fprintf(stderr, "open to drawn: %.1f ms\n", elapsed.count());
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

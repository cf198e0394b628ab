#pragma once

// What the benchmarks that draw through the server share: the display, opened once with the
// colours and graphics set up, and a notebook laid out for a page of the screen's size.

#include <chrono>
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "math/forward.h"
#include "notebook/notebook.h"
#include "x11/forward.h"

namespace qv::bench {

// The display the benchmark draws on, opened by the first call. False, with the benchmark
// marked skipped, when there is none (run them under xvfb-run).
[[nodiscard]] bool DisplayOpened(benchmark::State& state);

// The display as the program has it: the toolkit started on it, the key table, the cursors and
// the notebook modules, so that real notebook windows open and take events. False, with the
// benchmark marked skipped, when there is no display or the toolkit would not start.
[[nodiscard]] bool AppDisplayOpened(benchmark::State& state);

// The notebook the drawing benchmarks time, current, with default settings and rows made by
// `row` for 0 .. TYPICAL_ROWS-1, laid out for an off-screen page of PAGE_WIDTH x PAGE_HEIGHT.
class LaidOutNotebook {
public:
    static constexpr int32_t PAGE_WIDTH = 1280;
    static constexpr int32_t PAGE_HEIGHT = 1024;

    explicit LaidOutNotebook(MathObj (*row)(int32_t));
    ~LaidOutNotebook();
    LaidOutNotebook(const LaidOutNotebook&) = delete;
    LaidOutNotebook& operator=(const LaidOutNotebook&) = delete;
    LaidOutNotebook(LaidOutNotebook&&) = delete;
    LaidOutNotebook& operator=(LaidOutNotebook&&) = delete;

    std::unique_ptr<Notebook> notebook;
    std::unique_ptr<oPixMap> page;
};

// Row i of the typical notebook: its statement.
[[nodiscard]] MathObj TypicalStatement(int32_t i);

// The mean of `rounds` rounds that took `total` together, in milliseconds.
inline double MsPerRound(std::chrono::steady_clock::duration total, int64_t rounds) {
    return std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(rounds);
}

} // namespace qv::bench

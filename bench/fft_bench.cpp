// The transform of 2^20 complex points against FFTW with a measured plan, on the same input in
// the same run. Planning is not timed; each run starts from a fresh copy of the input, which
// is not timed either. The medians of both and their ratio are reported (a ratio below 1
// means the project is faster).

#include "numeric/fft.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fftw3.h>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

namespace qv {
namespace {

constexpr int32_t N = 1 << 20;
constexpr int32_t REPETITIONS = 7;

double Median(std::array<double, REPETITIONS> seconds) {
    std::sort(seconds.begin(), seconds.end());
    return seconds[REPETITIONS / 2];
}

template <class F>
double Seconds(F run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FftAgainstFftw(benchmark::State& state) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> value(-1, 1);
    std::vector<double> input(2 * static_cast<size_t>(N));
    for (double& v : input) {
        v = value(random);
    }
    // Ours: the 1-based work array of 2N + 2 doubles.
    std::vector<double> work(2 * static_cast<size_t>(N) + 2);
    std::vector<double> twiddles;
    auto* theirs = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * N));
    // The project's transform has the positive exponent.
    fftw_plan plan = fftw_plan_dft_1d(N, theirs, theirs, FFTW_BACKWARD, FFTW_MEASURE);
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        std::array<double, REPETITIONS> ourSeconds{};
        std::array<double, REPETITIONS> theirSeconds{};
        for (int32_t r = 0; r < REPETITIONS; ++r) {
            std::memcpy(work.data() + 1, input.data(), input.size() * sizeof(double));
            ourSeconds[static_cast<size_t>(r)] = Seconds([&] { FFT(work.data(), N, 1, twiddles); });
            std::memcpy(theirs, input.data(), input.size() * sizeof(double));
            theirSeconds[static_cast<size_t>(r)] = Seconds([&] { fftw_execute(plan); });
        }
        benchmark::DoNotOptimize(work.data());
        benchmark::DoNotOptimize(theirs);
        // The two agree (up to rounding) on the first output value.
        state.counters["difference"] = std::abs(work[1] - theirs[0][0]);
        const double project = Median(ourSeconds);
        const double peer = Median(theirSeconds);
        state.counters["project_ms"] = project * 1e3;
        state.counters["fftw_ms"] = peer * 1e3;
        state.counters["ratio"] = project / peer;
    }
    fftw_destroy_plan(plan);
    fftw_free(theirs);
}

BENCHMARK(BM_FftAgainstFftw)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv

// Pasting plain prose as a comment: 16 kB and 160 kB of text pasted into the typical notebook,
// then laid out and drawn as the window shows it, each size timed on its own in one run, with
// their ratio; and 1.6 MB on its own. Ten times the text must cost about ten times the time, never
// a hundred: the paste builds its words in one pass. Then Escape pressed part way through a paste
// of the 1.6 MB of prose, and of 25,000 rows: the time from the press to the paste stopping
// (goal: under half a second). Last, the peak memory of a 16 MB prose paste for each pasted
// byte, beside the clipboard's limit and what a paste at that limit would then hold at its peak
// (goal: under 1.5 GB). Needs an X display (run it under xvfb-run).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include "base/error_stack.h"
#include "base/seam.h"
#include "bench_display.h"
#include "dispatch/paste_commands.h"
#include "display/draw.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "framework/colour.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "x11/clip_incr.h"
#include "x11/clip_replies.h"
#include "x11/clipboard.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"
#include "x11/process_services.h"

namespace qv {
namespace {

constexpr oColor WHITE{255, 255, 255, 255};
constexpr size_t SMALL_TEXT = 16 * 1024;
constexpr size_t LARGE_TEXT = 160 * 1024;
constexpr size_t HUGE_TEXT = 1600 * 1024;

// A clipboard holding only the text a paste reads.
class TextClipboard final : public ClipboardProvider {
public:
    bool open() override { return false; }
    void putData(std::string /*bytes*/, int32_t /*kind*/) override {}
    void putPixMap(oPixMap* /*picture*/) override {}
    bool close() override { return false; }
    void clear() override {}
    void getTypes(int32_t& flags) override { flags = CLIP_HAS_TEXT; }
    std::optional<std::string> getText() override { return text; }
    std::optional<std::string> getExprCode() override { return std::nullopt; }
    std::unique_ptr<oPixMap> getPixMap() override { return nullptr; }

    std::string text;
};

// Prose of `size` bytes: words of varied length, sentences, line breaks.
std::string Prose(size_t size) {
    static constexpr const char* WORDS[] = {
        "the",      "integral", "of",  "a",     "smooth", "function", "over",    "an",
        "interval", "is",       "the", "limit", "of",     "its",      "Riemann", "sums."};
    std::string text;
    size_t i = 0;
    while (text.size() < size) {
        text += WORDS[i % std::size(WORDS)];
        text += (i % 23 == 22) ? "\n" : " ";
        ++i;
    }
    text.resize(size);
    return text;
}

using Clock = std::chrono::steady_clock;

// A keyboard whose Escape is pressed at a given moment: from then on the abort poll finds it.
class EscapeAt final : public KeyEventSource {
public:
    std::optional<bool> takeEscape() override {
        if (Clock::now() < pressAt) {
            return std::nullopt;
        }
        return true;
    }
    bool pressPending() override { return Clock::now() >= pressAt; }

    Clock::time_point pressAt = Clock::time_point::max();
};

// `rows` statement rows as Copy writes them.
std::string Rows(int32_t rows) {
    std::string text;
    for (int32_t i = 0; i < rows; ++i) {
        text += "~A(x+" + std::to_string(i) + "=1)~p0\n0 ";
    }
    return text;
}

class PasteNotebook : private bench::LaidOutNotebook {
public:
    PasteNotebook()
        : LaidOutNotebook(&bench::TypicalStatement) {
        SetCurPort(page.get());
    }

    // Pastes `text` after the last row, then lays the new comment out and draws it, waiting
    // for the server; answers the time it took. The comment is removed again, untimed.
    std::chrono::steady_clock::duration paste(const std::string& text) {
        clipboard.text = text;
        UnselectAll();
        const int32_t before = SubObjCount(notebook->root);
        const auto start = std::chrono::steady_clock::now();
        PasteClipboard();
        MathObj row = GetSubObj(notebook->root, SubObjCount(notebook->root) - 1);
        ResizeObj(row, 0);
        const ObjBlock& b = Blk(row);
        page->paintZone(page->bounds, &WHITE);
        _updateBox =
            oZone{b.box[BOX_LEFT], b.box[BOX_TOP], b.box[BOX_RIGHT], b.box[BOX_BOTTOM], 0, 0};
        DrawObjAtOrigin(row);
        XSync(xgGraph.xoDisplay, /*discard=*/0);
        const auto took = std::chrono::steady_clock::now() - start;
        UnselectAll();
        DeleteSubObjs(notebook->root, before, SubObjCount(notebook->root));
        return took;
    }

    // Pastes `text` whole, then again with Escape pressed a quarter of the way through the time
    // the whole paste took; answers the time from the press to the paste stopping, or nullopt when
    // the paste ended before it saw the press. What came is removed again, untimed.
    std::optional<Clock::duration> escapeHalfWay(const std::string& text) {
        clipboard.text = text;
        const int32_t before = SubObjCount(notebook->root);
        UnselectAll();
        const auto start = Clock::now();
        PasteClipboard();
        const auto whole = Clock::now() - start;
        putBack(before);
        EscapeAt keys;
        const ScopedSeam<KeyEventSource> installed(keys);
        UnselectAll();
        keys.pressAt = Clock::now() + whole / 4;
        bool stopped = false;
        try {
            PasteClipboard();
        } catch (const QvError& e) {
            stopped = e.code == oUserInterruptError;
        }
        const auto end = Clock::now();
        putBack(before);
        if (!stopped) {
            return std::nullopt;
        }
        return end - keys.pressAt;
    }

private:
    // Takes a paste back as the user does, with Undo: rows deleted behind the knowledge's
    // back would leave it pointing at freed rows.
    void putBack(int32_t rows) {
        DoUndo();
        UndoReset();
        UnselectAll();
        if (SubObjCount(notebook->root) < rows) {
            std::fprintf(stderr, "paste_bench: Undo took back more than the paste\n");
        }
    }

    TextClipboard clipboard;
    ScopedSeam<ClipboardProvider> installed{clipboard};
};

// One notebook for every benchmark of the run: it installs the clipboard and is current.
PasteNotebook& Shared() {
    static PasteNotebook shared;
    return shared;
}

void BM_PasteProse16kAgainst160k(benchmark::State& state) {
    if (!bench::DisplayOpened(state)) {
        return;
    }
    PasteNotebook& nb = Shared();
    const std::string small = Prose(SMALL_TEXT);
    const std::string large = Prose(LARGE_TEXT);
    Clock::duration smallTime{};
    Clock::duration largeTime{};
    int64_t rounds = 0;
    for (auto _ : state) {
        smallTime += nb.paste(small);
        largeTime += nb.paste(large);
        ++rounds;
    }
    const auto ms = [rounds](Clock::duration d) {
        return bench::MsPerRound(d, rounds);
    };
    state.counters["paste_16k_ms"] = ms(smallTime);
    state.counters["paste_160k_ms"] = ms(largeTime);
    state.counters["ratio"] = ms(largeTime) / ms(smallTime);
}
BENCHMARK(BM_PasteProse16kAgainst160k)->Unit(benchmark::kMillisecond)->Iterations(3);

// 1.6 MB of prose, the size that must still paste in seconds.
void BM_PasteProse1600k(benchmark::State& state) {
    if (!bench::DisplayOpened(state)) {
        return;
    }
    PasteNotebook& nb = Shared();
    const std::string huge = Prose(HUGE_TEXT);
    std::chrono::steady_clock::duration time{};
    int64_t rounds = 0;
    for (auto _ : state) {
        time += nb.paste(huge);
        ++rounds;
    }
    state.counters["paste_1600k_ms"] = bench::MsPerRound(time, rounds);
}
BENCHMARK(BM_PasteProse1600k)->Unit(benchmark::kMillisecond)->Iterations(1);

// Escape a quarter of the way through a long paste: the longest time from the press to the paste
// stopping over the runs; a paste that never saw the press is counted apart.
void EscapeLatency(benchmark::State& state, const std::string& text) {
    if (!bench::DisplayOpened(state)) {
        return;
    }
    PasteNotebook& nb = Shared();
    double worst = 0;
    int64_t missed = 0;
    for (auto _ : state) {
        const std::optional<Clock::duration> latency = nb.escapeHalfWay(text);
        if (!latency) {
            ++missed;
            continue;
        }
        worst = std::max(worst, std::chrono::duration<double, std::milli>(*latency).count());
    }
    state.counters["escape_to_stop_ms"] = worst;
    state.counters["not_stopped"] = static_cast<double>(missed);
}

void BM_EscapePasteProse1600k(benchmark::State& state) {
    EscapeLatency(state, Prose(HUGE_TEXT));
}
BENCHMARK(BM_EscapePasteProse1600k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EscapePasteRows25000(benchmark::State& state) {
    EscapeLatency(state, Rows(25'000));
}
BENCHMARK(BM_EscapePasteRows25000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The resident set's size and its peak, in bytes, as the kernel counts them.
struct Resident {
    double now = 0;
    double peak = 0;
};

Resident ReadResident() {
    // Line by line: most lines hold no number ("Name:", "State:"), which would stop a
    // formatted read at the first of them.
    std::ifstream status("/proc/self/status");
    Resident r;
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string key;
        double kb = 0;
        if (!(fields >> key >> kb)) {
            continue;
        }
        if (key == "VmRSS:") {
            r.now = kb * 1024;
        } else if (key == "VmHWM:") {
            r.peak = kb * 1024;
        }
    }
    return r;
}

// The kernel starts the peak afresh from the present size.
bool ResetResidentPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// 16 MB of prose pasted into a comment: the highest resident size the paste reached above the
// size before it, for each pasted byte. Memory the allocator keeps from earlier benchmarks
// may serve part of it, so the figure is a floor when other benchmarks ran first: run this
// one on its own (--benchmark_filter=PeakMemory).
void BM_PasteProse16MPeakMemory(benchmark::State& state) {
    if (!bench::DisplayOpened(state)) {
        return;
    }
    PasteNotebook& nb = Shared();
    const std::string text = Prose(size_t{16} << 20);
    double perByte = 0;
    for (auto _ : state) {
        if (!ResetResidentPeak()) {
            state.SkipWithError("the resident peak cannot be reset");
            return;
        }
        const Resident before = ReadResident();
        (void)nb.paste(text);
        const Resident after = ReadResident();
        perByte = std::max(perByte, (after.peak - before.now) / static_cast<double>(text.size()));
    }
    constexpr double MB = 1024.0 * 1024.0;
    state.counters["peak_bytes_per_pasted_byte"] = perByte;
    state.counters["cap_MB"] = static_cast<double>(CLIPBOARD_READ_MAX) / MB;
    state.counters["peak_at_cap_MB"] = perByte * static_cast<double>(CLIPBOARD_READ_MAX) / MB;
}
BENCHMARK(BM_PasteProse16MPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace qv

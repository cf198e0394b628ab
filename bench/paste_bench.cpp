// Pasting plain prose as a comment: 16 kB and 160 kB of text pasted into the typical notebook,
// then laid out and drawn as the window shows it, each size timed on its own in one run, with
// their ratio; and 1.6 MB on its own. Ten times the text must cost about ten times the time, never
// a hundred: the paste builds its words in one pass. Needs an X display (run it under xvfb-run).

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include "bench_display.h"
#include "display/draw.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/paste_commands.h"
#include "framework/colour.h"
#include "framework/seam.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/selection.h"
#include "x11/clip_replies.h"
#include "x11/clipboard.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"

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

private:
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
    using Clock = std::chrono::steady_clock;
    Clock::duration smallTime{};
    Clock::duration largeTime{};
    int64_t rounds = 0;
    for (auto _ : state) {
        smallTime += nb.paste(small);
        largeTime += nb.paste(large);
        ++rounds;
    }
    const auto ms = [rounds](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(rounds);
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
    state.counters["paste_1600k_ms"] =
        std::chrono::duration<double, std::milli>(time).count() / static_cast<double>(rounds);
}
BENCHMARK(BM_PasteProse1600k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace qv

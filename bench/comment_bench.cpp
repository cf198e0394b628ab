// Laying out and drawing one rich comment again after it was refreshed, in the 2,000-row
// notebook with every fourth row such a comment (three lines: a fraction, a root, a 2 x 2
// matrix and a script), against laying out and drawing one statement row of the same
// notebook in the same run. Needs an X display (run it under xvfb-run): both use the
// server's fonts.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include "bench_display.h"
#include "bench_notebook.h"
#include "display/comment_rows.h"
#include "display/draw.h"
#include "display/invalidate.h"
#include "display/layout.h"
#include "display/pix_hash.h"
#include "editor/expr.h"
#include "editor/expr_code.h"
#include "framework/colour.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/comment_rows.h"
#include "notebook/notebook.h"
#include "x11/graphics.h"
#include "x11/pixmap.h"

namespace qv {
namespace {

constexpr int32_t COMMENT_EVERY = 4;
constexpr oColor WHITE{255, 255, 255, 255};

// The three-line comment as the writer saves it.
constexpr char RICH_COMMENT[] =
    "]|Expr|[#b @`b___})9# b\",\" *^: ;bP8&c0!*First <2^a(#b,K1}} <b R|\n"
    "  |(#x,K1}_} then the matrix <c!=Q^[\"\" ^a^b^c^d}} and at last the|\n"
    "  | script $^x^i^2}& b!( b\"0 b#8 b$@ b%H b&P WW}]|[";

// Every fourth row the rich comment, the others the typical statements.
MathObj CommentOrStatement(int32_t i) {
    if (i % COMMENT_EVERY == COMMENT_EVERY - 1) {
        return NewCommentRow(etReadExprCodeBuffer(RICH_COMMENT, sizeof RICH_COMMENT - 1), 'c');
    }
    return bench::TypicalStatement(i);
}

class CommentNotebook : private bench::LaidOutNotebook {
public:
    CommentNotebook()
        : LaidOutNotebook(&CommentOrStatement) {
        SetCurPort(page.get());
    }

    [[nodiscard]] MathObj row(int32_t i) const {
        return GetSubObj(notebook->root, FirstProp(notebook->root) + i);
    }

    // Lays the row out again and draws it, waiting for the server.
    void redraw(MathObj row) {
        ResizeObj(row, 0);
        const ObjBlock& b = Blk(row);
        page->paintZone(page->bounds, &WHITE);
        _updateBox =
            oZone{b.box[BOX_LEFT], b.box[BOX_TOP], b.box[BOX_RIGHT], b.box[BOX_BOTTOM], 0, 0};
        DrawObjAtOrigin(row);
        XSync(xgGraph.xoDisplay, /*discard=*/0);
    }
};

CommentNotebook& Shared() {
    static CommentNotebook shared;
    return shared;
}

// Both in one run, each timed on its own: the comment's time, the statement row's, and
// their ratio.
void BM_RefreshedCommentAgainstStatementRow(benchmark::State& state) {
    if (!bench::DisplayOpened(state)) {
        return;
    }
    CommentNotebook& nb = Shared();
    MathObj comment = nb.row(COMMENT_EVERY * 100 + COMMENT_EVERY - 1);
    MathObj statement = nb.row(COMMENT_EVERY * 100);
    using Clock = std::chrono::steady_clock;
    Clock::duration commentTime{};
    Clock::duration statementTime{};
    int64_t rounds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        RefreshComment(comment);
        nb.redraw(comment);
        const Clock::time_point middle = Clock::now();
        // Neither the row's layout nor its cached picture survives: it is drawn for real.
        state.PauseTiming();
        PixHashFlush();
        state.ResumeTiming();
        const Clock::time_point again = Clock::now();
        ClearLaidOutUp(statement);
        nb.redraw(statement);
        const Clock::time_point end = Clock::now();
        commentTime += middle - start;
        statementTime += end - again;
        ++rounds;
    }
    const auto ms = [rounds](Clock::duration d) {
        return bench::MsPerRound(d, rounds);
    };
    state.counters["comment_ms"] = ms(commentTime);
    state.counters["statement_ms"] = ms(statementTime);
    state.counters["ratio"] = ms(commentTime) / ms(statementTime);
}
BENCHMARK(BM_RefreshedCommentAgainstStatementRow)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv

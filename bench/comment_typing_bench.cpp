// One character typed at the end of a 40-line comment in the 2,000-row notebook, from the key
// command through the layout a window makes after it (on the measuring port), against one
// character typed into a statement of the same notebook in the same run. Each key is typed
// and taken back again. Prints the time per key of both, their ratio, and the limit of 5 ms
// per comment key.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "base/command_codes.h"
#include "base/seam.h"
#include "bench_metrics.h"
#include "bench_notebook.h"
#include "dialogs/name_dialogs.h"
#include "dispatch/dispatch.h"
#include "display/comment_edit.h"
#include "display/comment_rows.h"
#include "display/layout_notebook.h"
#include "display/notebook_fonts.h"
#include "display/theory_layout.h"
#include "editor/edit_undo.h"
#include "editor/expr.h"
#include "editor/selection.h"
#include "framework/measure_port.h"
#include "framework/scoped_value.h"
#include "math/statement.h"
#include "math/store.h"
#include "math/theory.h"
#include "notebook/comment_rows.h"
#include "notebook/edit_modes.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "x11/runner_seam.h"

namespace qv {
namespace {

constexpr int32_t KEYS = 400;
constexpr int32_t REPETITIONS = 5;
constexpr int32_t COMMENT_WIDTH = 300;
constexpr int32_t COMMENT_WORDS = 440;
constexpr double LIMIT_MS = 5.0;
using bench::BenchMetrics;
using bench::RESOLUTION;

class NoQuestions final : public DialogRunnerProvider {
public:
    NoQuestions()
        : installed(*this) {}
    int32_t run(std::string_view runner, void* /*record*/, RealRunner /*real*/) override {
        return runner.find("Declare") != std::string_view::npos ? DECLARE_STOP : 0;
    }

private:
    ScopedSeam<DialogRunnerProvider> installed;
};

class CommentTyping {
public:
    CommentTyping() {
        notebook->settings.mainSize = BUILT_IN_LEVEL_SIZES[0];
        notebook->settings.smallSize = BUILT_IN_LEVEL_SIZES[1];
        notebook->settings.tinySize = BUILT_IN_LEVEL_SIZES[2];
        notebook->makeCurrent();
        for (int32_t i = 0; i < bench::TYPICAL_ROWS; ++i) {
            AppendRow(NewStatementObj(bench::TypicalExpression(i)), notebook->root);
        }
        std::string text;
        for (int32_t i = 0; i < COMMENT_WORDS; ++i) {
            text += "word" + std::to_string(i % 10) + " ";
        }
        text += "end";
        comment = NewTextComment(text, COMMENT_WIDTH, ORDINARY_COMMENT);
        AppendRow(comment, notebook->root);
        statement = GetSubObj(notebook->root, SubObjCount(notebook->root) - 2);
        LayoutNotebook(*port, *notebook);
        UndoReset();
    }
    ~CommentTyping() {
        EndCommentEdit();
        eForgetUndo();
    }
    CommentTyping(const CommentTyping&) = delete;
    CommentTyping& operator=(const CommentTyping&) = delete;
    CommentTyping(CommentTyping&&) = delete;
    CommentTyping& operator=(CommentTyping&&) = delete;

    // Seconds per key typed at the end of the comment.
    double inComment() {
        UnselectAll();
        StartCommentEdit(comment);
        eExpr* content = CommentContent(comment);
        eSelection end;
        content->getEndSelection(end);
        eAddSelection(end.owner, end.start, end.end, end.rowStart, end.rowEnd);
        return timeKeys();
    }
    // Seconds per key typed into the statement before the comment.
    double inStatement() {
        EndCommentEdit();
        UnselectAll();
        SelectObj(GetSubObj(statement, 0), SEL_WHOLE);
        key('+');
        return timeKeys();
    }

private:
    double timeKeys() {
        const uint64_t laidOut = TheoryRowsLaidOut();
        const auto start = std::chrono::steady_clock::now();
        for (int32_t k = 0; k < KEYS / 2; ++k) {
            key(CMD_TYPED_GROUP | 'a');
            key(CMD_DELETE_BACKWARD);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / KEYS;
        rowsPerKey = static_cast<double>(TheoryRowsLaidOut() - laidOut) / KEYS;
        return seconds;
    }
    void key(CommandCode code) {
        DoCommand(code);
        LayoutNotebook(*port, *notebook);
    }

public:
    // Rows laid out per key in the last timing: the keys did their work.
    double rowsPerKey = 0;

private:
    std::unique_ptr<Notebook> notebook = std::make_unique<Notebook>();
    std::unique_ptr<oMeasurePort> port = oNewMeasurePort(RESOLUTION, false);
    MathObj comment = nullptr;
    MathObj statement = nullptr;
    ScopedValue<bool> loud{_quietEdit, false};
    ScopedValue<bool> eachStep{_undoEachStep, true};
};

void BM_TypingAtTheEndOfAFortyLineComment(benchmark::State& state) {
    const BenchMetrics metrics;
    const NoQuestions questions;
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        std::array<double, REPETITIONS> comment{};
        std::array<double, REPETITIONS> statement{};
        double commentRows = 0;
        double statementRows = 0;
        for (size_t r = 0; r < REPETITIONS; ++r) {
            CommentTyping typing;
            comment[r] = typing.inComment();
            commentRows = typing.rowsPerKey;
            statement[r] = typing.inStatement();
            statementRows = typing.rowsPerKey;
        }
        std::sort(comment.begin(), comment.end());
        std::sort(statement.begin(), statement.end());
        const double c = comment[REPETITIONS / 2];
        const double s = statement[REPETITIONS / 2];
        state.counters["ms_per_comment_key"] = c * 1e3;
        state.counters["ms_per_statement_key"] = s * 1e3;
        state.counters["ratio"] = c / s;
        state.counters["limit_ms"] = LIMIT_MS;
        state.counters["rows_per_comment_key"] = commentRows;
        state.counters["rows_per_statement_key"] = statementRows;
    }
}
BENCHMARK(BM_TypingAtTheEndOfAFortyLineComment)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv

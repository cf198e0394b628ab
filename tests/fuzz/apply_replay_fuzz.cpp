// Fuzz target for the replay of a recorded apply. Its words come from notebook files and are
// run as commands when the conclusion is derived again: whatever they hold, the derivation
// ends with the conclusion derived or marked as failing, never a crash, a hang or a change to
// another row.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/error_stack.h"
#include "base/seam.h"
#include "fuzz_seams.h"
#include "math/apply.h"
#include "math/conclusions.h"
#include "math/knowledge.h"
#include "math/numbers.h"
#include "math/rederive.h"
#include "math/statement.h"
#include "math/steps.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "math/types.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "x11/alert.h"

namespace {

// Idle steps are bounded: a replay that kept the queue busy would show up as a timeout.
constexpr int IDLE_STEP_LIMIT = 10;

qv::MathObj NewRelation(const char* right) {
    return qv::NewBinaryObj(qv::OBJ_LESS, qv::NewNameObj("a"), qv::NewNameObj(right));
}

// A conclusion made by Apply on a < b, its apply step holding the input as its words.
qv::MathObj MakeConclusion(qv::Notebook& notebook, const uint8_t* data, size_t size) {
    qv::MathObj source = qv::NewStatementObj(NewRelation("b"));
    qv::AppendRow(source, notebook.root);
    qv::UnselectAll();
    qv::SelectObj(qv::StatementExpr(source), qv::SEL_WHOLE);
    qv::ManipApply();
    qv::FinishApply();
    qv::MathObj conclusion = qv::GetSubObj(notebook.root, qv::IndexInParent(source) + 1);
    if (conclusion == nullptr || qv::ObjType(conclusion) != qv::OBJ_CONCLUSION) {
        return nullptr;
    }
    qv::StepNode* step = qv::FirstStep(conclusion);
    while (step != nullptr && step->next != nullptr) {
        step = step->next.get();
    }
    if (step == nullptr || step->kind != qv::STEP_APPLY) {
        return nullptr;
    }
    std::vector<int32_t> words(size / sizeof(int32_t));
    // An empty vector has no storage: memcpy may not be handed its null pointer.
    if (!words.empty()) {
        std::memcpy(words.data(), data, words.size() * sizeof(int32_t));
    }
    step->words = std::move(words);
    qv::SetSubObj(source, 0, NewRelation("c"));
    qv::NoteObjChanged(qv::StatementExpr(source));
    return conclusion;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qv::fuzz::SilentAlerts alerts;
    static const qv::ScopedSeam<qv::AlertProvider> installed(alerts);
    qv::ClearCurrentNotebook();
    auto notebook = std::make_unique<qv::Notebook>();
    notebook->makeCurrent();
    try {
        const qv::ErrorFrame frame;
        if (MakeConclusion(*notebook, data, size) != nullptr) {
            for (int i = 0; i < IDLE_STEP_LIMIT && qv::ReComputeStep(*notebook); ++i) {
            }
        }
    } catch (const qv::QvError&) {
        // A refused input is a valid answer.
    }
    if (qv::_applying || qv::_applyReplaying) {
        __builtin_trap();
    }
    qv::UnselectAll();
    qv::UndoReset();
    notebook.reset();
    qv::ClearCurrentNotebook();
    qv::ClearCurrentTheory();
    return 0;
}

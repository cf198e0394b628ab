// Fuzz target for deriving conclusions again from a notebook file. The steps of a conclusion
// (their kinds, remembered selections, recorded state and contingency indexes) come from the
// file, and every replay reads them. Each input that reads has every statement marked as
// changed, so its dependent conclusions are derived again: that must never crash, hang or
// leak; a failed replay is stored on its conclusion.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/error_stack.h"
#include "base/seam.h"
#include "framework/memory_stream.h"
#include "fuzz_seams.h"
#include "math/conclusions.h"
#include "math/knowledge.h"
#include "math/manip_driver.h"
#include "math/rederive.h"
#include "math/store.h"
#include "math/theory.h"
#include "math/type_chars.h"
#include "notebook/file_reader.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "x11/alert.h"
#include "x11/runner_seam.h"

namespace {

// Idle steps per input: enough for every conclusion of a small file, few enough to stay fast.
constexpr int IDLE_STEP_LIMIT = 64;

void MarkStatementsChanged(qv::MathObj theory) {
    for (int32_t i = qv::FirstProp(theory); i < qv::SubObjCount(theory); ++i) {
        qv::MathObj row = qv::GetSubObj(theory, i);
        if (row == nullptr) {
            continue;
        }
        if (qv::ObjType(row) == qv::OBJ_SUB_THEORY) {
            MarkStatementsChanged(row);
        } else if (qv::ObjType(row) == qv::OBJ_STATEMENT) {
            qv::CascadeRowChange(row);
        }
    }
}

void DeriveAgain(qv::Notebook& notebook) {
    notebook.makeCurrent();
    notebook.settings.autoReCompute = 1;
    qv::UndoReset();
    try {
        const qv::ErrorFrame frame;
        qv::RebuildKnowledge(notebook.root);
        MarkStatementsChanged(notebook.root);
        qv::RunReComputeQueue();
    } catch (const qv::QvError&) {
        return;
    }
    for (int step = 0; step < IDLE_STEP_LIMIT; ++step) {
        try {
            const qv::ErrorFrame frame;
            if (!qv::ReComputeStep(notebook)) {
                break;
            }
        } catch (const qv::QvError&) {
            // An idle step stores its errors on the conclusion; one that escapes ends the run.
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qv::fuzz::SilentAlerts alerts;
    static qv::fuzz::CancelledDialogs dialogs;
    static const qv::ScopedSeam<qv::AlertProvider> alertsInstalled(alerts);
    static const qv::ScopedSeam<qv::DialogRunnerProvider> dialogsInstalled(dialogs);
    static const bool buffers = [] {
        qv::AllocManipBuffers();
        return true;
    }();
    (void)buffers;
    qv::ClearCurrentNotebook();
    auto notebook = std::make_unique<qv::Notebook>();
    const bool read = qv::fuzz::ReadNotebookInput(data, size, *notebook);
    if (read) {
        DeriveAgain(*notebook);
    }
    qv::UnselectAll();
    qv::UndoReset();
    notebook.reset();
    qv::ClearCurrentNotebook();
    qv::ClearCurrentTheory();
    return 0;
}

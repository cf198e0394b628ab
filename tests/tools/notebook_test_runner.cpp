// Runs the notebook test of a notebook file without a window: reads the file as opening it
// does, rebuilds the knowledge, runs the test over the rows and prints the failing row and
// its error code. Every question is answered with the dialog's defaults. Exit status 0 when
// every case passes, 1 otherwise.
//
//     notebook_test_runner FILE

#include <cstdio>
#include <memory>
#include <string>

#include "base/error_stack.h"
#include "base/seam.h"
#include "base/string_resources.h"
#include "dispatch/test_keys.h"
#include "framework/file_stream.h"
#include "math/knowledge.h"
#include "math/store.h"
#include "notebook/file_reader.h"
#include "notebook/file_writer.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/undo.h"
#include "support/alert_log.h"
#include "support/compiled_texts.h"
#include "support/default_answers.h"

namespace {

// The row of the first selected object, written as notebook text.
std::string SelectedRowText() {
    if (qv::_curSelList == nullptr || qv::_curSelList[0].obj == nullptr) {
        return "(nothing selected)";
    }
    qv::MathObj row = qv::RowOf(qv::_curSelList[0].obj);
    (void)qv::OpenTextConvOutput();
    qv::TextConvWrite(row != nullptr ? row : qv::_curSelList[0].obj, /*asOperand=*/false);
    return qv::TakeTextConvOutput();
}

int Run(const char* path) {
    const qv::ScopedSeam<qv::StringProvider> strings(qv::test::compiledStrings());
    const qv::test::AlertLog alerts;
    // Questions a case asks (the variables or the title of a graph) take their defaults.
    const qv::test::DefaultAnswers answers;
    auto notebook = std::make_unique<qv::Notebook>();
    int32_t code = 0;
    try {
        const qv::ErrorFrame frame;
        qv::oIFileStream in(path);
        (void)qv::ReadNotebookStream(in, *notebook);
        notebook->makeCurrent();
        qv::UndoReset();
        qv::RebuildKnowledge(notebook->root);
        qv::RunTestAction(7);
    } catch (const qv::QvError& e) {
        code = e.code;
    }
    for (const auto& entry : alerts.entries()) {
        std::printf("alert: %s\n", entry.text.c_str());
    }
    if (code != 0) {
        std::printf("failed with %d at: %s\n", code, SelectedRowText().c_str());
    }
    notebook.reset();
    qv::ClearCurrentNotebook();
    qv::ClearCurrentTheory();
    return code == 0 && alerts.entries().empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    return Run(argv[1]);
}

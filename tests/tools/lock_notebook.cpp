// Makes a locked copy of a notebook file for tests: reads the notebook as opening it does,
// gives it the key of the password and saves it, so that its body passes through the lock
// stream. The program itself never locks a notebook.
//
//     lock_notebook IN OUT PASSWORD

#include <cstdio>
#include <memory>

#include "base/error_stack.h"
#include "base/seam.h"
#include "base/string_resources.h"
#include "framework/file_stream.h"
#include "math/knowledge.h"
#include "notebook/file_reader.h"
#include "notebook/file_writer.h"
#include "notebook/lock_stream.h"
#include "notebook/notebook.h"
#include "support/alert_log.h"
#include "support/compiled_texts.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s IN OUT PASSWORD\n", argv[0]);
        return 2;
    }
    const qv::ScopedSeam<qv::StringProvider> strings(qv::test::compiledStrings());
    const qv::test::AlertLog alerts;
    auto notebook = std::make_unique<qv::Notebook>();
    bool saved = false;
    try {
        const qv::ErrorFrame frame;
        qv::oIFileStream in(argv[1]);
        (void)qv::ReadNotebookStream(in, *notebook);
        notebook->lockKey = qv::LockKeyFromPassword(argv[3]);
        saved = qv::SaveNotebook(*notebook, argv[2], nullptr);
    } catch (const qv::QvError& e) {
        std::fprintf(stderr, "error %d\n", e.code);
    }
    for (const auto& entry : alerts.entries()) {
        std::fprintf(stderr, "alert: %s\n", entry.text.c_str());
    }
    notebook.reset();
    qv::ClearCurrentNotebook();
    qv::ClearCurrentTheory();
    return saved ? 0 : 1;
}

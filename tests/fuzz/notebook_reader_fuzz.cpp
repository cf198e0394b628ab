// Fuzz target for the notebook file reader. Every input must read into a notebook or stop
// with a program error, never crash, hang or leak; a notebook that reads is written again,
// which must not crash either.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/assert_log.h"
#include "base/error_stack.h"
#include "base/seam.h"
#include "framework/memory_stream.h"
#include "fuzz_seams.h"
#include "math/knowledge.h"
#include "notebook/file_reader.h"
#include "notebook/file_writer.h"
#include "notebook/notebook.h"
#include "notebook/undo.h"
#include "x11/alert.h"

namespace {

void WriteAgain(qv::Notebook& notebook) {
    try {
        const qv::ErrorFrame frame;
        (void)qv::OpenTextConvOutput();
        qv::WriteNotebookHeader(nullptr, notebook);
    } catch (const qv::QvError&) {
        // A name the writer has no text for is refused; nothing else to check.
    }
    (void)qv::TakeTextConvOutput();
}

// The fuzzing build checks every declaration lookup against a scan of the rows and logs a
// difference; a logged difference is a finding.
void StopOnDeclIndexDifference() {
    if (qv::xLoggedInfo().find("FindDecl index differs") != std::string::npos) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qv::fuzz::SilentAlerts alerts;
    static const qv::ScopedSeam<qv::AlertProvider> installed(alerts);
    qv::ClearCurrentNotebook();
    auto notebook = std::make_unique<qv::Notebook>();
    const bool read = qv::fuzz::ReadNotebookInput(data, size, *notebook);
    if (read) {
        WriteAgain(*notebook);
    }
    qv::UndoReset();
    notebook.reset();
    qv::ClearCurrentNotebook();
    qv::ClearCurrentTheory();
    StopOnDeclIndexDifference();
    return 0;
}

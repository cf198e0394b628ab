// Fuzz target for the notebook file reader. Every input must read into a notebook or stop
// with a program error, never crash, hang or leak; a notebook that reads is written again,
// which must not crash either.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/error_stack.h"
#include "framework/memory_stream.h"
#include "framework/seam.h"
#include "math/knowledge.h"
#include "notebook/file_reader.h"
#include "notebook/file_writer.h"
#include "notebook/notebook.h"
#include "notebook/undo.h"
#include "x11/alert.h"

namespace {

// Version and format alerts are answered without a display.
class SilentAlerts final : public qv::AlertProvider {
public:
    int32_t showAlert(qv::AlertKind /*kind*/, const char* /*text*/) override { return 1; }
};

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentAlerts alerts;
    static const qv::ScopedSeam<qv::AlertProvider> installed(alerts);
    qv::ClearCurrentNotebook();
    auto notebook = std::make_unique<qv::Notebook>();
    bool read = false;
    try {
        const qv::ErrorFrame frame;
        qv::oIMemoryStream in(data, size);
        (void)qv::ReadNotebookStream(in, *notebook);
        read = true;
    } catch (const qv::QvError&) {
        // Refusing the input is a valid answer.
    }
    if (read) {
        WriteAgain(*notebook);
    }
    qv::UndoReset();
    notebook.reset();
    qv::ClearCurrentNotebook();
    qv::ClearCurrentTheory();
    return 0;
}

#pragma once

// What the fuzz targets share: alerts answered without a display, every dialog cancelled,
// and a notebook read from the input.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error_stack.h"
#include "framework/memory_stream.h"
#include "notebook/file_reader.h"
#include "notebook/notebook.h"
#include "x11/alert.h"
#include "x11/runner_seam.h"

namespace qv::fuzz {

// Version and format alerts are answered without a display.
class SilentAlerts final : public AlertProvider {
public:
    int32_t showAlert(AlertKind /*kind*/, const char* /*text*/) override { return 1; }
};

// Every question is cancelled: the integral table is not built, no name is declared.
class CancelledDialogs final : public DialogRunnerProvider {
public:
    int32_t run(std::string_view /*runner*/, void* /*record*/, RealRunner /*real*/) override {
        return 0;
    }
};

// Reads the input into the notebook; false when the reader refused it, which is a valid
// answer.
inline bool ReadNotebookInput(const uint8_t* data, size_t size, Notebook& notebook) {
    try {
        const ErrorFrame frame;
        oIMemoryStream in(data, size);
        (void)ReadNotebookStream(in, notebook);
        return true;
    } catch (const QvError&) {
        return false;
    }
}

} // namespace qv::fuzz

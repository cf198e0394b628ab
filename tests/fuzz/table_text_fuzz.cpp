// Fuzz target for the value-table text reader (imported files, pasted text and the values of
// stored tables). Every input must read into a table or stop with a program error, never
// crash or hang; what was read is written again. The first byte picks the table kind and
// whether a stored count bounds the reading.

#include <cstddef>
#include <cstdint>

#include "base/error_stack.h"
#include "base/seam.h"
#include "framework/memory_stream.h"
#include "fuzz_seams.h"
#include "math/store.h"
#include "numeric/calc.h"
#include "numeric/table_text.h"
#include "numeric/value_table.h"
#include "x11/alert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qv::fuzz::SilentAlerts alerts;
    static const qv::ScopedSeam<qv::AlertProvider> installed(alerts);
    static const bool ready = [] {
        qv::InitFloatingPoint();
        return true;
    }();
    (void)ready;
    if (size == 0) {
        return 0;
    }
    const uint8_t mode = data[0];
    const bool complex = (mode & 1) != 0;
    const int32_t max = (mode & 2) != 0 ? static_cast<int32_t>(mode >> 2) : -1;
    qv::OwnedObj table(complex ? qv::NewComplexTable(0, 1, 0, nullptr)
                               : qv::NewRealTable(0, 1, 0, nullptr));
    try {
        const qv::ErrorFrame frame;
        qv::oIMemoryStream in(data + 1, size - 1);
        qv::TableReadValues(table.get(), max, in);
    } catch (const qv::QvError&) {
        // Refused text keeps what was read before the error.
    }
    qv::oOMemoryStream out(0);
    qv::TableWriteValues(table.get(), out);
    (void)out.takeData();
    return 0;
}

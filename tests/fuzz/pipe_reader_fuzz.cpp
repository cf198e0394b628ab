// Fuzz target for the plug-in pipe: the input is what a host wrote into the pipe. The reader
// must frame it or end, never over-read, hang or allocate without bound; every message it
// queues is then dispatched as on the main thread ('q' aside, which ends the program), so
// the per-code payload checks and the attribute parser see it too. The queue stays within its
// bound, and once served it reports a lost host exactly when no 'q' came.

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#include "base/error_stack.h"
#include "base/seam.h"
#include "fuzz_seams.h"
#include "plugin/event_dispatch.h"
#include "plugin/instance.h"
#include "plugin/pipe_reader.h"
#include "x11/alert.h"
#include "x11/runner_seam.h"

namespace {

bool quitServed = false;

void dispatchOne(const qv::xnEventHeader& header, qv::xnPayload data) {
    if (header.code == qv::XN_QUIT) {
        quitServed = true;
        return;
    }
    try {
        const qv::ErrorFrame frame;
        qv::xnDispatchEvent(header, std::move(data));
    } catch (const qv::QvError&) {
        // A malformed colour is an error the run loop shows; nothing more to check.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qv::fuzz::SilentAlerts alerts;
    static const qv::ScopedSeam<qv::AlertProvider> alertsInstalled(alerts);
    static qv::fuzz::CancelledDialogs dialogs;
    static const qv::ScopedSeam<qv::DialogRunnerProvider> dialogsInstalled(dialogs);
    // A file holds any input whole, where a pipe would block past its buffer.
    const int fd = memfd_create("pipe", MFD_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    (void)lseek(fd, 0, SEEK_SET);
    const qv::xnQueueHandle queue(qv::xnNewQueue(fd));
    qv::xnRunReader(*queue); // closes the descriptor
    if (qv::xnQueuedBytes(*queue) > qv::XN_MAX_QUEUED_BYTES) {
        __builtin_trap();
    }
    quitServed = false;
    while (qv::xnTimerStep(*queue, &dispatchOne)) {
    }
    // Served to the end, the queue says the host is lost exactly when no 'q' came.
    if (qv::xnHostLost(*queue) == quitServed || qv::xnQueuedBytes(*queue) != 0) {
        __builtin_trap();
    }
    qv::xnWinInstanceMap().clear();
    qv::xnInstanceMap().clear();
    return 0;
}

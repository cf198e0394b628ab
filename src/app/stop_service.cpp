#include "app/stop_service.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <X11/Intrinsic.h>

#include "base/stop_signals.h"
#include "base/trampoline.h"
#include "framework/file_access.h"
#include "x11/app_context.h"

namespace qv {
namespace {

std::string StopSignalHeading(int sig) {
    const char* name = strsignal(sig);
    return std::string("The program was asked to end (") + (name != nullptr ? name : "signal") +
           ", signal " + std::to_string(sig) + ").\n";
}

class ProgramStop final : public StopSignalService {
public:
    void stop(int sig) override {
        // A recovery copy's writer (or the end of a lost display) is under way: that ends the
        // process itself, and a second round of copies would only copy the copies.
        if (RecoveryCopiesUnderWay()) {
            return;
        }
        // Nothing is said before the first copy is made: the notices never wait for standard
        // error, but the copies come first all the same. Each outcome is then said as soon as
        // it is known, so that what was kept is known even if the program is ended before the
        // last copy.
        std::string heading = StopSignalHeading(sig);
        const auto say = [&heading](const std::string& line) {
            xWriteNotice(heading + line);
            heading.clear();
        };
        try {
            const std::vector<RecoveryOutcome> outcomes = SaveRecoveryCopies(
                [&say](const RecoveryOutcome& outcome) { say(RecoveryLine(outcome)); });
            if (outcomes.empty()) {
                say(NO_CHANGES_LINE);
            }
        } catch (...) {
            say("The unsaved changes could not be saved.\n");
        }
        // Nothing else may run: exit handlers would reach for the toolkit and the display.
        std::_Exit(sig);
    }
};

void stopSignalInput(XtPointer /*client*/, int* /*source*/, XtInputId* /*id*/) noexcept {
    xDrainStopSignalPipe();
    xTrampoline([] { xServeStopSignal(); });
}

} // namespace

StopSignalService& SeamDefault<StopSignalService>::instance() {
    static ProgramStop stop;
    return stop;
}

void xWatchStopSignals() {
    const int pipe = xStopSignalPipe();
    if (pipe < 0 || xAppContext() == nullptr) {
        return;
    }
    (void)XtAppAddInput(xAppContext(), pipe, reinterpret_cast<XtPointer>(XtInputReadMask),
                        stopSignalInput, nullptr);
}

} // namespace qv

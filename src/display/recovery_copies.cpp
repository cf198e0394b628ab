#include "display/recovery_copies.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/error_stack.h"
#include "display/file_view.h"
#include "framework/file_stream.h"
#include "notebook/file_writer.h"
#include "notebook/notebook.h"
#include "x11/file_names.h"

namespace qv {
namespace {

// Writes the notebook to `path` in a child process; true when the child wrote it whole in
// time. The child never returns: a writer that needs the display ends it (the display's
// error handler exits at once in a child) and the file stream removes its partial file.
bool WriteInChild(Notebook& notebook, const std::string& path) {
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        int status = 1;
        try {
            const ErrorFrame frame;
            // The writer reads the current notebook's settings; this process is the child's own.
            notebook.makeCurrent();
            std::unique_ptr<oOFileStream> file = oNewOFileStream(path.c_str(), /*binary=*/true);
            oOStream* const previous = _textOutStream;
            _textOutStream = file.get();
            WriteNotebookHeader(nullptr, notebook);
            file->close();
            _textOutStream = previous;
            status = 0;
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    const auto limit =
        std::chrono::steady_clock::now() + std::chrono::seconds(RECOVERY_COPY_SECONDS);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (done < 0 && errno != EINTR) {
            return false;
        }
        if (std::chrono::steady_clock::now() >= limit) {
            ::kill(child, SIGKILL);
            (void)::waitpid(child, nullptr, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The places tried for one notebook's copy, best first.
std::vector<std::string> CopyPlaces(const FileView& view, int n) {
    std::vector<std::string> places;
    if (!view.untitled && !view.fileRef.empty()) {
        std::string stem = view.fileRef;
        const size_t slash = stem.rfind('/');
        const size_t dot = stem.rfind('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) {
            stem.resize(dot);
        }
        // An earlier copy is never written over: it may hold work of its own.
        constexpr int NAMES_TRIED = 10;
        for (int k = 1; k <= NAMES_TRIED; ++k) {
            const std::string place =
                stem +
                (k == 1 ? std::string(" (recovered)") : " (recovered " + std::to_string(k) + ")") +
                ".pld";
            if (::access(place.c_str(), F_OK) != 0) {
                places.push_back(place);
                break;
            }
        }
    }
    places.push_back("/tmp/QVRecovered-" + std::to_string(::getpid()) + "-" + std::to_string(n) +
                     ".pld");
    return places;
}

} // namespace

std::vector<RecoveryOutcome> SaveRecoveryCopies() {
    std::vector<RecoveryOutcome> outcomes;
    std::set<const Notebook*> done;
    int n = 0;
    for (FileView* view = _fileViewList; view != nullptr; view = view->nextFileView) {
        Notebook* notebook = view->notebook;
        if (notebook == nullptr || !notebook->changed || !done.insert(notebook).second) {
            continue;
        }
        ++n;
        RecoveryOutcome outcome{xBaseName(view->fileRef), {}};
        if (!notebook->locked) {
            for (const std::string& place : CopyPlaces(*view, n)) {
                if (WriteInChild(*notebook, place)) {
                    outcome.path = place;
                    break;
                }
            }
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

std::string RecoveryReport(const std::vector<RecoveryOutcome>& outcomes) {
    std::string text = "The connection to the display was lost; the program had to end.\n";
    if (outcomes.empty()) {
        return text + "No notebook had unsaved changes.\n";
    }
    for (const RecoveryOutcome& outcome : outcomes) {
        if (outcome.path.empty()) {
            text += "The unsaved changes of \"" + outcome.title + "\" could not be saved.\n";
        } else {
            text += "\"" + outcome.title + "\" with its unsaved changes was saved as \"" +
                    outcome.path + "\".\n";
        }
    }
    return text;
}

} // namespace qv

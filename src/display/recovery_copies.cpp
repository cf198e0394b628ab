#include "display/recovery_copies.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/error_stack.h"
#include "display/file_view.h"
#include "framework/file_access.h"
#include "framework/memory_stream.h"
#include "framework/scoped_value.h"
#include "notebook/file_writer.h"
#include "notebook/notebook.h"
#include "x11/file_names.h"

namespace qv {
namespace {

bool underWay = false;

constexpr size_t NOTEBOOK_TEXT_ROOM = 4096;
constexpr const char* PRIVATE_FOLDER_TEMPLATE = "/tmp/QVRecovered-XXXXXX";

// Writes the notebook into the new file `fd` in a child process; true when the child wrote it
// whole, and to the disk, in time. The child never returns: a writer that needs the display
// ends it (the display's error handler exits at once in a child).
bool WriteInChild(Notebook& notebook, int fd) {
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
            oOMemoryStream text(NOTEBOOK_TEXT_ROOM);
            oOStream* const previous = _textOutStream;
            _textOutStream = &text;
            WriteNotebookHeader(nullptr, notebook);
            _textOutStream = previous;
            status = oWriteAll(fd, text.takeData()) && ::fsync(fd) == 0 ? 0 : 1;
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

// A folder copies may be written in, and the names tried there, best first.
struct Place {
    std::string folder;
    std::vector<std::string> names;
    // The folder must be the user's own: theirs, and writable by nobody else, so that no
    // other user can have put anything in it or take a copy away.
    bool own = false;
};

// The folder, opened; -1 when it cannot be, or when it must be the user's own and is not.
int OpenFolder(const Place& place) {
    const int fd = ::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || !place.own) {
        return fd;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the copy that could not be written, if the name still leads to the file made.
void RemoveFailedCopy(int folder, const std::string& name, int fd) {
    struct stat made {};
    struct stat there {};
    if (::fstat(fd, &made) == 0 &&
        ::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        made.st_dev == there.st_dev && made.st_ino == there.st_ino) {
        (void)::unlinkat(folder, name.c_str(), 0);
    }
}

// Writes the copy at the first free name of the place; the path written, or empty when the
// folder takes none (it refuses new files, every name is taken, or the writing failed).
std::string WriteCopyIn(Notebook& notebook, const Place& place) {
    const FileDescriptor folder(OpenFolder(place));
    if (folder.get() < 0) {
        return {};
    }
    for (const std::string& name : place.names) {
        // A new file only: a name taken by a file or a link (even one that leads nowhere) is
        // passed over, and a link is never followed.
        const FileDescriptor copy(::openat(
            folder.get(), name.c_str(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, RECOVERY_COPY_MODE));
        if (copy.get() < 0) {
            if (errno == EEXIST || errno == ELOOP) {
                continue;
            }
            return {};
        }
        if (WriteInChild(notebook, copy.get())) {
            return place.folder + "/" + name;
        }
        RemoveFailedCopy(folder.get(), name, copy.get());
        return {};
    }
    return {};
}

// "<stem><first>.pld", then with each later suffix.
std::vector<std::string> Names(const std::string& stem, const std::string& first,
                               const std::string& before, const std::string& after) {
    std::vector<std::string> names{stem + first + ".pld"};
    for (int k = 2; k <= RECOVERY_NAMES_TRIED; ++k) {
        names.push_back(stem + before + std::to_string(k) + after + ".pld");
    }
    return names;
}

// The places tried for one notebook's copy, best first: beside its file, then the user's
// home folder, then their runtime folder. A name in the shared temporary folder is never
// used: any user can put a file or a link at it (the last resort makes a folder there whose
// name nobody can know beforehand).
std::vector<Place> CopyPlaces(const FileView& view, int n) {
    std::vector<Place> places;
    if (!view.untitled && !view.fileRef.empty()) {
        const std::string& path = view.fileRef;
        const size_t slash = path.rfind('/');
        std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
        if (folder.empty()) {
            folder = "/";
        }
        std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
        const size_t dot = stem.rfind('.');
        if (dot != std::string::npos && dot > 0) {
            stem.resize(dot);
        }
        places.push_back({folder, Names(stem, " (recovered)", " (recovered ", ")"), false});
    }
    const std::string stem = "QVRecovered-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    for (const char* variable : {"HOME", "XDG_RUNTIME_DIR"}) {
        const char* folder = std::getenv(variable);
        if (folder != nullptr && folder[0] == '/') {
            places.push_back({folder, Names(stem, "", " (", ")"), true});
        }
    }
    return places;
}

// The last resort: a new folder only the user may enter, under a name made unique as it is
// created, in the shared temporary folder; removed again when the copy fails.
std::string WriteCopyInPrivateFolder(Notebook& notebook, int n) {
    std::string folder = PRIVATE_FOLDER_TEMPLATE;
    if (::mkdtemp(folder.data()) == nullptr) {
        return {};
    }
    const Place place{
        folder,
        {"QVRecovered-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".pld"},
        true};
    std::string path = WriteCopyIn(notebook, place);
    if (path.empty()) {
        (void)::rmdir(folder.c_str());
    }
    return path;
}

} // namespace

std::vector<RecoveryOutcome> SaveRecoveryCopies() {
    const ScopedValue running(underWay, true);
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
            for (const Place& place : CopyPlaces(*view, n)) {
                outcome.path = WriteCopyIn(*notebook, place);
                if (!outcome.path.empty()) {
                    break;
                }
            }
            if (outcome.path.empty()) {
                outcome.path = WriteCopyInPrivateFolder(*notebook, n);
            }
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

bool RecoveryCopiesUnderWay() noexcept {
    return underWay;
}

std::string RecoveryLines(const std::vector<RecoveryOutcome>& outcomes) {
    if (outcomes.empty()) {
        return "No notebook had unsaved changes.\n";
    }
    std::string text;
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

std::string RecoveryReport(const std::vector<RecoveryOutcome>& outcomes) {
    return "The connection to the display was lost; the program had to end.\n" +
           RecoveryLines(outcomes);
}

} // namespace qv

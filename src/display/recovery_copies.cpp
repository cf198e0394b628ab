#include "display/recovery_copies.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/error_stack.h"
#include "base/stop_signals.h"
#include "display/file_view.h"
#include "framework/file_access.h"
#include "framework/memory_stream.h"
#include "framework/scoped_value.h"
#include "notebook/file_writer.h"
#include "notebook/notebook.h"
#include "x11/file_names.h"

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool underWay = false;

constexpr size_t NOTEBOOK_TEXT_ROOM = 4096;
constexpr const char* PRIVATE_FOLDER_TEMPLATE = "/tmp/QVRecovered-XXXXXX";
// Left of a second stop signal's bound when the copies stop: time to stop the writer in
// progress, remove its part of a copy and say where each copy went before the bound ends the
// program.
constexpr milliseconds BOUND_MARGIN{2000};
// Kept back from one notebook's copy for each notebook still to copy after it, while there
// is that much; a writer that hangs then costs only its own notebook.
constexpr milliseconds SHARE_KEPT_FOR_EACH_NEXT{2000};
constexpr milliseconds CHILD_POLL{10};
// How many children may be made for one notebook's text: one that fails at once every time
// is not made again for as long as the limit lasts.
constexpr int TEXT_ATTEMPTS = 4;
constexpr size_t READ_PIECE = 64 * 1024;
// A delay the copy's writer waits before it writes, in milliseconds: a large notebook on a
// busy machine, made at will by the tests.
constexpr const char* WRITER_DELAY_VARIABLE = "QV_RECOVERY_WRITER_DELAY_MS";

// When the copies must be done: their budget from the start, or earlier when a second stop
// signal's bound comes first. Read again at every step, as a second signal may come at any
// time.
class CopyDeadline {
public:
    explicit CopyDeadline(milliseconds budget)
        : end(Clock::now() + budget) {}

    [[nodiscard]] Clock::time_point at() const {
        const std::optional<Clock::time_point> bound = xStopBoundEnd();
        return bound ? std::min(end, *bound - BOUND_MARGIN) : end;
    }

private:
    Clock::time_point end;
};

// The time one notebook's copy may take: what is left of the bound, less a little for each
// notebook after it, and never past the bound.
class CopyLimit {
public:
    CopyLimit(const CopyDeadline& all, size_t notebooksLeft)
        : all(all) {
        const Clock::time_point now = Clock::now();
        const auto left = std::max(Clock::duration::zero(), all.at() - now);
        const auto others = static_cast<Clock::rep>(notebooksLeft > 0 ? notebooksLeft - 1 : 0);
        const auto fair = left / std::max<Clock::rep>(others + 1, 1);
        own = now + std::max<Clock::duration>(fair, left - SHARE_KEPT_FOR_EACH_NEXT * others);
    }

    [[nodiscard]] Clock::time_point at() const { return std::min(own, all.at()); }
    [[nodiscard]] bool passed() const { return Clock::now() >= at(); }

private:
    const CopyDeadline& all;
    Clock::time_point own;
};

void InjectedWriterDelay() {
    const char* delay = std::getenv(WRITER_DELAY_VARIABLE);
    if (delay != nullptr) {
        std::this_thread::sleep_for(milliseconds(std::strtol(delay, nullptr, 10)));
    }
}

// Takes what is there to read from `from` into `text`; false once it is at its end (or
// broken).
bool TakeOutput(int from, std::string& text) {
    std::array<char, READ_PIECE> piece{};
    const ssize_t n = ::read(from, piece.data(), piece.size());
    if (n > 0) {
        text.append(piece.data(), static_cast<size_t>(n));
        return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN);
}

// Waits for `child` within the limit, taking what it writes to `from` (unless -1) into
// `text`; true when it ended by itself with status 0 and its output is read to the end. Past
// the limit it is stopped.
bool AwaitChild(pid_t child, const CopyLimit& limit, int from, std::string& text) {
    bool reading = from >= 0;
    for (;;) {
        if (reading) {
            pollfd ready{from, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(CHILD_POLL.count())) > 0) {
                reading = TakeOutput(from, text);
            }
        } else {
            std::this_thread::sleep_for(CHILD_POLL);
        }
        int status = 0;
        const pid_t done = reading ? 0 : ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (done < 0 && errno != EINTR) {
            return false;
        }
        if (limit.passed()) {
            ::kill(child, SIGKILL);
            (void)::waitpid(child, nullptr, 0);
            return false;
        }
    }
}

// The notebook's text, made by one child process within the limit; none when it failed.
std::optional<std::string> NotebookTextOnce(Notebook& notebook, const CopyLimit& limit) {
    std::array<int, 2> ends{-1, -1};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const FileDescriptor from(ends[0]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        int status = 1;
        try {
            InjectedWriterDelay();
            const ErrorFrame frame;
            // The writer reads the current notebook's settings; this process is the child's own.
            notebook.makeCurrent();
            oOMemoryStream text(NOTEBOOK_TEXT_ROOM);
            oOStream* const previous = _textOutStream;
            _textOutStream = &text;
            WriteNotebookHeader(nullptr, notebook);
            _textOutStream = previous;
            status = oWriteAll(ends[1], text.takeData()) ? 0 : 1;
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    ::close(ends[1]);
    if (child < 0) {
        return std::nullopt;
    }
    std::string text;
    if (!AwaitChild(child, limit, from.get(), text)) {
        return std::nullopt;
    }
    return text;
}

// The notebook's text, made in a child process (a writer that needs the dead display ends
// it, one that meets the damage of a crash or hangs costs only this copy) within the limit;
// none when it could not be made. A child that fails or is ended from outside (the system
// short of memory, a user's kill) is made again while the limit leaves time, a few times at
// most, so that one lost child does not lose the notebook.
std::optional<std::string> NotebookText(Notebook& notebook, const CopyLimit& limit) {
    for (int attempt = 0; attempt < TEXT_ATTEMPTS && !limit.passed(); ++attempt) {
        std::optional<std::string> text = NotebookTextOnce(notebook, limit);
        if (text) {
            return text;
        }
    }
    return std::nullopt;
}

// Writes `text` into the new file `fd`, and to the disk, in a child process within the
// limit (a folder on a disk or server that hangs costs only this copy); true when done.
bool WriteInChild(const std::string& text, int fd, const CopyLimit& limit) {
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        ::_exit(oWriteAll(fd, text) && ::fsync(fd) == 0 ? 0 : 1);
    }
    std::string none;
    return AwaitChild(child, limit, -1, none);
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
std::string WriteCopyIn(const std::string& text, const Place& place, const CopyLimit& limit) {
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
        if (WriteInChild(text, copy.get(), limit)) {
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
std::string WriteCopyInPrivateFolder(const std::string& text, int n, const CopyLimit& limit) {
    std::string folder = PRIVATE_FOLDER_TEMPLATE;
    if (::mkdtemp(folder.data()) == nullptr) {
        return {};
    }
    const Place place{
        folder,
        {"QVRecovered-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".pld"},
        true};
    std::string path = WriteCopyIn(text, place, limit);
    if (path.empty()) {
        (void)::rmdir(folder.c_str());
    }
    return path;
}

// Where the copy of one notebook went: its text is made once, then written to the first
// place that takes it, each within what is left of its limit.
std::string CopyNotebook(FileView& view, int n, const CopyLimit& limit) {
    Notebook& notebook = *view.notebook;
    if (notebook.locked || limit.passed()) {
        return {};
    }
    const std::optional<std::string> text = NotebookText(notebook, limit);
    if (!text) {
        return {};
    }
    for (const Place& place : CopyPlaces(view, n)) {
        std::string path = WriteCopyIn(*text, place, limit);
        if (!path.empty() || limit.passed()) {
            return path;
        }
    }
    return WriteCopyInPrivateFolder(*text, n, limit);
}

} // namespace

std::vector<RecoveryOutcome> SaveRecoveryCopies(const RecoveryTold& told,
                                                std::optional<milliseconds> budget) {
    const ScopedValue running(underWay, true);
    const CopyDeadline deadline(budget.value_or(milliseconds(xStopBoundMs()) - BOUND_MARGIN));
    std::vector<FileView*> changed;
    std::set<const Notebook*> seen;
    for (FileView* view = _fileViewList; view != nullptr; view = view->nextFileView) {
        const Notebook* notebook = view->notebook;
        if (notebook != nullptr && notebook->changed && seen.insert(notebook).second) {
            changed.push_back(view);
        }
    }
    std::vector<RecoveryOutcome> outcomes;
    for (size_t i = 0; i < changed.size(); ++i) {
        const CopyLimit limit(deadline, changed.size() - i);
        outcomes.push_back({xBaseName(changed[i]->fileRef),
                            CopyNotebook(*changed[i], static_cast<int>(i) + 1, limit)});
        if (told) {
            told(outcomes.back());
        }
    }
    return outcomes;
}

bool RecoveryCopiesUnderWay() noexcept {
    return underWay;
}

std::string RecoveryLine(const RecoveryOutcome& outcome) {
    if (outcome.path.empty()) {
        return "The unsaved changes of \"" + outcome.title + "\" could not be saved.\n";
    }
    return "\"" + outcome.title + "\" with its unsaved changes was saved as \"" + outcome.path +
           "\".\n";
}

std::string RecoveryLines(const std::vector<RecoveryOutcome>& outcomes) {
    if (outcomes.empty()) {
        return NO_CHANGES_LINE;
    }
    std::string text;
    for (const RecoveryOutcome& outcome : outcomes) {
        text += RecoveryLine(outcome);
    }
    return text;
}

std::string RecoveryReport(const std::vector<RecoveryOutcome>& outcomes) {
    return "The connection to the display was lost; the program had to end.\n" +
           RecoveryLines(outcomes);
}

} // namespace qv

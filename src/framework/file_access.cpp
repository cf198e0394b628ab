#include "framework/file_access.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "base/error_codes.h"
#include "base/error_stack.h"

namespace qv {
namespace {

constexpr size_t READ_PIECE = 64 * 1024;

} // namespace

FileDescriptor::~FileDescriptor() {
    if (fd >= 0) {
        ::close(fd);
    }
}

bool oWriteAll(int fd, std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

int oSystemError() noexcept {
    return errno != 0 ? errno : EIO;
}

void oCheckPathLength(const std::string& path) {
    if (path.empty()) {
        xThrowFileError(path.c_str(), oFileNotFoundError);
    }
    if (path.size() > MAX_PATH_LENGTH) {
        xThrowFileError(path.c_str(), ENAMETOOLONG);
    }
}

FILE* oOpenInputFile(const std::string& path) {
    oCheckPathLength(path);
    // Non-blocking, so that a FIFO with no writer opens at once and is refused below.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        // A missing or unreadable file is "not found"; what the user must act on otherwise
        // keeps its own error.
        const int error = errno;
        const bool own = error == ELOOP || error == ENAMETOOLONG || error == EIO ||
                         error == EMFILE || error == ENFILE;
        xThrowFileError(path.c_str(), own ? error : oFileNotFoundError);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        xThrowFileError(path.c_str(), oFileNotFoundError);
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        xThrowFileError(path.c_str(), oSystemError());
    }
    FILE* file = ::fdopen(fd.get(), "rb");
    if (file == nullptr) {
        xThrowFileError(path.c_str(), oSystemError());
    }
    fd.release();
    return file;
}

void oCheckReadError(FILE* file, const std::string& path) {
    if (file != nullptr && std::ferror(file) != 0) {
        const int error = oSystemError();
        std::clearerr(file);
        xThrowFileError(path.c_str(), error);
    }
}

void oReadRestOfFile(FILE* file, const std::string& path, std::string& text, size_t limit) {
    std::array<char, READ_PIECE> piece{};
    for (;;) {
        errno = 0;
        const size_t got = std::fread(piece.data(), 1, piece.size(), file);
        if (got > limit - std::min(limit, text.size())) {
            xThrowFileError(path.c_str(), FileTooLargeError);
        }
        text.append(piece.data(), got);
        if (got < piece.size()) {
            oCheckReadError(file, path);
            return;
        }
    }
}

std::string oReadWholeFile(const std::string& path, size_t limit) {
    const std::unique_ptr<FILE, int (*)(FILE*)> file(oOpenInputFile(path), &std::fclose);
    // Refused by its size at once, instead of after reading up to the limit.
    struct stat info {};
    if (::fstat(::fileno(file.get()), &info) == 0 && static_cast<uint64_t>(info.st_size) > limit) {
        xThrowFileError(path.c_str(), FileTooLargeError);
    }
    std::string text;
    oReadRestOfFile(file.get(), path, text, limit);
    return text;
}

void oIgnoreFileSizeSignal() noexcept {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

void oSyncFolder(const std::string& folder, const std::string& path) {
    const std::string name = folder.empty() ? std::string(".") : folder;
    const FileDescriptor fd(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        // A folder one may write but not read cannot be opened to be synced; the rename
        // itself has happened, so the save stands.
        return;
    }
    errno = 0;
    if (::fsync(fd.get()) != 0) {
        // Some file systems cannot sync a folder; the rename itself has happened.
        if (errno == EINVAL || errno == EROFS) {
            return;
        }
        xThrowFileError(path.c_str(), oSystemError());
    }
}

} // namespace qv

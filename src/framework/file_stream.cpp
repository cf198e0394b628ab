#include "framework/file_stream.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "base/error_codes.h"
#include "base/error_stack.h"
#include "framework/file_access.h"
#include "framework/file_lock.h"
#include "framework/stream.h"
#include "framework/write_faults.h"

namespace qv {
namespace {

constexpr char LF_CHAR = '\n';
// Symbolic links followed before a target is taken as it stands (the kernel's own limit).
constexpr int MAX_LINK_DEPTH = 40;
// Tries at a free temporary name before giving up.
constexpr int TEMP_NAME_TRIES = 100;
// The target's base name is cut to this length inside the temporary name, which must stay
// a legal file name.
constexpr size_t TEMP_BASE_MAX = 64;
constexpr mode_t NEW_FILE_MODE = 0666;
constexpr mode_t MODE_BITS = 07777;

// Up to and including the last "/", or "" for a name without folder.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links, so that saving through a link replaces the file it leads to and
// keeps the link. A loop answers no path: replacing the link by a file would lose it.
std::optional<std::string> resolveLinks(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth < MAX_LINK_DEPTH; ++depth) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        std::array<char, PATH_MAX> link{};
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size() - 1);
        if (length <= 0) {
            return current;
        }
        const std::string_view next(link.data(), static_cast<size_t>(length));
        current = next[0] == '/' ? std::string(next) : folderOf(current).append(next);
    }
    return std::nullopt;
}

// The start of every temporary name of saves over `target`; the writer's process id and a
// serial number follow.
std::string tempStem(const std::string& target) {
    return "." + baseOf(target).substr(0, TEMP_BASE_MAX) + ".qvtmp";
}

// This machine's name between two "@", as it stands in the temporary names of its saves: a
// folder shared with other machines holds their temporaries too, and a process id means
// something only on the machine that made it. Characters that cannot stand in a file name,
// or that would make two names alike ("@"), become "-".
const std::string& hostTag() {
    static const std::string tag = [] {
        std::array<char, HOST_NAME_MAX + 1> name{};
        if (::gethostname(name.data(), name.size() - 1) != 0) {
            name[0] = '\0';
        }
        std::string text = "@";
        for (const char* c = name.data(); *c != '\0'; ++c) {
            const bool plain = std::isalnum(static_cast<unsigned char>(*c)) != 0 || *c == '.' ||
                               *c == '-' || *c == '_';
            text += plain ? *c : '-';
        }
        return text + "@";
    }();
    return tag;
}

// Removes temporaries of saves over `target` made on this machine whose process has gone: a
// save killed between naming its data and the rename leaves one, and no one else would
// remove it.
void sweepStaleTemporaries(const std::string& target) {
    const std::string folder = folderOf(target);
    // Only this machine's: another machine's process ids cannot be asked after here.
    const std::string stem = tempStem(target) + hostTag();
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                                  &::closedir);
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(stem)) {
            continue;
        }
        char* end = nullptr;
        const long pid = std::strtol(name.substr(stem.size()).data(), &end, 10);
        const bool dead = pid > 0 && end != nullptr && *end == '-' &&
                          ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        if (dead) {
            ::unlink((folder + std::string(name)).c_str());
        }
    }
}

// Creates a new, empty file beside `target` under a temporary name; returns its descriptor,
// or -1.
int createNamedTemp(const std::string& target, std::string& tempPath) {
    static unsigned serial = 0;
    const std::string stem = folderOf(target) + tempStem(target) + hostTag();
    for (int tries = 0; tries < TEMP_NAME_TRIES; ++tries) {
        tempPath = stem + std::to_string(::getpid()) + "-" + std::to_string(++serial);
        const int fd =
            ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Gives the unnamed file behind `fd` a temporary name beside `target`; false when the
// system cannot.
bool nameUnnamedFile(int fd, const std::string& target, std::string& tempPath) {
    static unsigned serial = 0;
    const std::string stem = folderOf(target) + tempStem(target) + hostTag();
    const std::string source = "/proc/self/fd/" + std::to_string(fd);
    for (int tries = 0; tries < TEMP_NAME_TRIES; ++tries) {
        tempPath = stem + std::to_string(::getpid()) + "-u" + std::to_string(++serial);
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    tempPath.clear();
    return false;
}

} // namespace

// ---- input ----

oIFileStream::oIFileStream(const char* path)
    : file(oOpenInputFile(path))
    , path(path) {
}

oIFileStream::~oIFileStream() {
    if (file != nullptr) {
        std::fclose(file);
    }
}

int32_t oIFileStream::getChar() {
    if (!pushedBack.empty()) {
        const uint8_t ch = pushedBack.back();
        pushedBack.pop_back();
        return ch;
    }
    if (file == nullptr) {
        return END_OF_STREAM;
    }
    const int ch = std::fgetc(file);
    if (ch == EOF) {
        oCheckReadError(file, path);
        return END_OF_STREAM;
    }
    if (ch == CR) {
        const int next = std::fgetc(file);
        if (next == EOF) {
            oCheckReadError(file, path);
        } else if (next != LF) {
            std::ungetc(next, file);
        }
        return LF;
    }
    return ch;
}

void oIFileStream::unGetChar(int32_t ch) {
    if (ch == END_OF_STREAM) {
        return;
    }
    pushedBack.push_back(static_cast<uint8_t>(static_cast<uint32_t>(ch) & STREAM_BYTE_MASK));
}

size_t oIFileStream::getBinary(void* buffer, size_t length) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t copied = 0;
    while (copied < length && !pushedBack.empty()) {
        out[copied++] = pushedBack.back();
        pushedBack.pop_back();
    }
    if (file == nullptr || copied == length) {
        return copied;
    }
    const size_t got = std::fread(out + copied, 1, length - copied, file);
    if (copied + got < length) {
        oCheckReadError(file, path);
    }
    return copied + got;
}

void oIFileStream::close() {
    pushedBack.clear();
    if (file == nullptr) {
        return;
    }
    FILE* closing = file;
    file = nullptr;
    errno = 0;
    if (std::fclose(closing) != 0) {
        xThrowFileError(path.c_str(), oSystemError());
    }
}

int64_t oIFileStream::tell() {
    if (file == nullptr) {
        return 0;
    }
    // Every put-back character stands for one byte before the file position.
    return static_cast<int64_t>(std::ftell(file)) - static_cast<int64_t>(pushedBack.size());
}

void oIFileStream::seek(int64_t offset) {
    pushedBack.clear();
    if (file != nullptr) {
        std::fseek(file, static_cast<long>(offset), SEEK_SET);
    }
}

std::string oIFileStream::readAll() {
    std::string text;
    while (!pushedBack.empty()) {
        text.push_back(static_cast<char>(pushedBack.back()));
        pushedBack.pop_back();
    }
    if (file == nullptr) {
        return text;
    }
    oReadRestOfFile(file, path, text, WHOLE_FILE_READ_MAX);
    return text;
}

// ---- output ----

oOFileStream::oOFileStream(const char* path, bool binary)
    : path(path) {
    oCheckPathLength(this->path);
    oIgnoreFileSizeSignal();
    const std::optional<std::string> resolved = resolveLinks(this->path);
    if (!resolved) {
        xThrowFileError(path, ELOOP);
    }
    targetPath = *resolved;
    const char* mode = binary ? "wb" : "w";
    struct stat existing {};
    if (::stat(targetPath.c_str(), &existing) != 0) {
        // Only a file that is not there yet is made; anything else (a link loop, a name too
        // long, a folder that may not be searched) is refused with its own error.
        if (errno != ENOENT) {
            xThrowFileError(path, oSystemError());
        }
        openTemporary(nullptr, mode);
        return;
    }
    if (S_ISDIR(existing.st_mode)) {
        xThrowFileError(path, oFileNotFoundError);
    }
    if (!S_ISREG(existing.st_mode)) {
        openInPlace(mode);
        return;
    }
    openTemporary(&existing, mode);
}

void oOFileStream::openInPlace(const char* mode) {
    // A device or a pipe is written in place: it holds no contents to keep, and a file must
    // never take its place. It is opened without blocking, so a FIFO nobody reads is refused
    // at once instead of hanging the program.
    const int fd =
        ::open(targetPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_APPEND);
    if (fd < 0) {
        xThrowFileError(path.c_str(), oFileNotFoundError);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    file = ::fdopen(fd, mode);
    if (file == nullptr) {
        ::close(fd);
        xThrowFileError(path.c_str(), oFileNotFoundError);
    }
}

void oOFileStream::openTemporary(const struct ::stat* replaced, const char* mode) {
    sweepStaleTemporaries(targetPath);
    // An unnamed file vanishes with the process if the save never ends; it is named only
    // just before the rename, through /proc, so without /proc every save would fail at the
    // end: then the data go to a named temporary from the start.
    const std::string folder = folderOf(targetPath);
    int fd = ::access("/proc/self/fd", X_OK) != 0
                 ? -1
                 : ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                          NEW_FILE_MODE);
    unnamed = fd >= 0;
    if (!unnamed) {
        fd = createNamedTemp(targetPath, tempPath);
    }
    if (fd < 0) {
        // The folder refused the new file: not writable, read-only, full; its error says so.
        const int error = oSystemError();
        tempPath.clear();
        xThrowFileError(path.c_str(), error == ENOENT ? oFileNotFoundError : error);
    }
    if (replaced != nullptr) {
        // The new file takes the place of the old one, so it keeps its permissions and, where
        // allowed, its owner.
        // The owner first: changing it may clear set-id bits that the mode then restores.
        (void)::fchown(fd, replaced->st_uid, replaced->st_gid);
        ::fchmod(fd, replaced->st_mode & MODE_BITS);
    }
    file = ::fdopen(fd, mode);
    if (file == nullptr) {
        ::close(fd);
        discard();
        xThrowFileError(path.c_str(), oFileNotFoundError);
    }
}

oOFileStream::~oOFileStream() {
    discard();
}

void oOFileStream::discard() noexcept {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    if (!tempPath.empty()) {
        ::unlink(tempPath.c_str());
        tempPath.clear();
    }
    unnamed = false;
}

void oOFileStream::fail(int error) {
    discard();
    failure = error != 0 ? error : EIO;
    xThrowFileError(path.c_str(), failure);
}

void oOFileStream::writeChunk(const char* bytes, size_t length) {
    if (length == 0) {
        return;
    }
    const int fault = seam<FileWriteFaults>().nextWrite(length);
    if (fault != 0) {
        fail(fault);
    }
    errno = 0;
    if (std::fwrite(bytes, 1, length, file) != length || std::ferror(file) != 0) {
        fail(oSystemError());
    }
}

void oOFileStream::write(const void* data, size_t length) {
    if (file == nullptr) {
        // After a failure every later write says what went wrong, not merely that the
        // stream is closed.
        xThrowFileError(path.c_str(), failure != 0 ? failure : EBADF);
    }
    addToCount(length);
    const auto* bytes = static_cast<const char*>(data);
    // Runs without CR go out as they are; a CR goes out as LF and takes a following LF along.
    size_t runStart = 0;
    for (size_t i = 0; i < length; ++i) {
        const int32_t byte = static_cast<unsigned char>(bytes[i]);
        const bool lfAfterCR = byte == LF && afterCR;
        afterCR = byte == CR;
        if (byte != CR && !lfAfterCR) {
            continue;
        }
        writeChunk(bytes + runStart, i - runStart);
        if (byte == CR) {
            writeChunk(&LF_CHAR, 1);
        }
        runStart = i + 1;
    }
    writeChunk(bytes + runStart, length - runStart);
}

void oOFileStream::close() {
    if (file == nullptr) {
        // A failed write is never taken for a finished file, however it was handled since.
        if (failure != 0) {
            xThrowFileError(path.c_str(), failure);
        }
        return;
    }
    errno = 0;
    if (std::fflush(file) != 0 || std::ferror(file) != 0) {
        fail(oSystemError());
    }
    const bool replacing = unnamed || !tempPath.empty();
    errno = 0;
    if (replacing && ::fsync(::fileno(file)) != 0) {
        fail(oSystemError());
    }
    errno = 0;
    if (unnamed && !nameUnnamedFile(::fileno(file), targetPath, tempPath)) {
        fail(oSystemError());
    }
    unnamed = false;
    if (lockInto != nullptr && replacing) {
        // The new file is locked before it takes the target's name, so that no other
        // process can take the file at that name in between.
        const int handle = ::fcntl(::fileno(file), F_DUPFD_CLOEXEC, 0);
        if (handle >= 0) {
            (void)lockInto->adopt(handle);
        }
    }
    FILE* closing = file;
    file = nullptr;
    errno = 0;
    if (std::fclose(closing) != 0) {
        fail(oSystemError());
    }
    errno = 0;
    if (replacing && ::rename(tempPath.c_str(), targetPath.c_str()) != 0) {
        fail(oSystemError());
    }
    tempPath.clear();
    if (replacing) {
        oSyncFolder(folderOf(targetPath), path);
    }
}

std::unique_ptr<oIFileStream> oNewIFileStream(const char* path) {
    return std::make_unique<oIFileStream>(path);
}

std::unique_ptr<oOFileStream> oNewOFileStream(const char* path, bool binary) {
    return std::make_unique<oOFileStream>(path, binary);
}

} // namespace qv

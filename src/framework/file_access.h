#pragma once

// Opening the files the program reads and the folders it saves into. Everything read here
// may come from anywhere, so only regular files are read (a FIFO or a device would block or
// never end), read errors are errors, and a whole-file read stops at a stated limit.

#include <climits>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace qv {

// Closes a descriptor with its scope unless it was handed on.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;

    [[nodiscard]] int get() const { return fd; }
    int release() {
        const int handed = fd;
        fd = -1;
        return handed;
    }

private:
    int fd = -1;
};

// Writes all of `text` to `fd`, going on after interruptions; false when a write fails (errno
// says why). Safe inside a signal handler.
bool oWriteAll(int fd, std::string_view text) noexcept;

// Longest path the program handles: any the system accepts. Longer ones are refused with
// ENAMETOOLONG.
constexpr size_t MAX_PATH_LENGTH = PATH_MAX - 1;

// The largest file read whole: far beyond any notebook, listing or help page, and small
// enough that an endless or enormous input fails at once instead of filling memory.
constexpr size_t WHOLE_FILE_READ_MAX = size_t{256} << 20;

// Opens a regular file for reading without ever blocking on it: opened non-blocking, checked
// with fstat, then switched to blocking. A missing, unreadable or non-regular file (folder,
// FIFO, device, socket) throws oFileNotFoundError; a path longer than MAX_PATH_LENGTH (or
// with a name longer than its file system allows) ENAMETOOLONG; a link loop, a disk error
// or too many open files their system error. The path is the error parameter.
[[nodiscard]] FILE* oOpenInputFile(const std::string& path);

// errno of the call that just failed; EIO when it left none.
[[nodiscard]] int oSystemError() noexcept;

// Refuses a path the system could not take (empty: oFileNotFoundError; too long:
// ENAMETOOLONG), with the path as parameter.
void oCheckPathLength(const std::string& path);

// The whole regular file at `path`, raw. Besides the errors of oOpenInputFile: a read error
// throws the system error and a file over `limit` bytes throws FileTooLargeError, each with
// the path; a file whose size is over the limit is refused before anything is read.
[[nodiscard]] std::string oReadWholeFile(const std::string& path,
                                         size_t limit = WHOLE_FILE_READ_MAX);

// Reads the rest of `file` into `text` under `limit`; throws as oReadWholeFile does.
void oReadRestOfFile(FILE* file, const std::string& path, std::string& text, size_t limit);

// Throws the read error of `file` with the path when it has one; after a short read this
// tells the end of a file from a failure.
void oCheckReadError(FILE* file, const std::string& path);

// Makes a write past the file-size limit fail with EFBIG instead of killing the program.
// Called at start-up, and by every save in case start-up did not run (tests, tools).
void oIgnoreFileSizeSignal() noexcept;

// Makes a rename inside `folder` ("" for the working folder) durable; throws the system
// error with `path` as parameter when syncing the folder fails. A folder that cannot be
// opened (written but not readable) is left as it is.
void oSyncFolder(const std::string& folder, const std::string& path);

} // namespace qv

#pragma once

// Streams over files. Input folds line ends like the memory stream but keeps NUL bytes.
// Output never touches the target until it is complete: the bytes go to a temporary file in
// the target's folder, which replaces the target when the stream is closed, so a failed save
// leaves the old file as it was.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/forward.h"
#include "framework/stream.h"

struct stat;

namespace qv {

// Reads a file in binary mode. CR LF reads as one LF and a lone CR as LF; every other byte,
// NUL included, comes back as it is.
class oIFileStream : public oIStream {
public:
    // Opens regular files only (oOpenInputFile): anything else, and a file that cannot be
    // opened, throws oFileNotFoundError with the path as error parameter. A read error later
    // throws the system error with the path.
    explicit oIFileStream(const char* path);
    // Closes the file when close was not called; an error is not reported then.
    ~oIFileStream() override;
    oIFileStream(const oIFileStream&) = delete;
    oIFileStream& operator=(const oIFileStream&) = delete;
    oIFileStream(oIFileStream&&) = delete;
    oIFileStream& operator=(oIFileStream&&) = delete;

    int32_t getChar() override;
    // Put-back characters are kept on a stack that is read first.
    void unGetChar(int32_t ch) override;
    size_t getBinary(void* buffer, size_t length) override;
    // Throws the system error, with the path as error parameter, when closing fails.
    void close() override;
    int64_t tell() override;
    void seek(int64_t offset) override;
    // The rest of the file, raw; a file over WHOLE_FILE_READ_MAX throws EFBIG.
    [[nodiscard]] std::string readAll();

private:
    FILE* file = nullptr;
    std::string path;
    std::vector<uint8_t> pushedBack;
};

// Writes a file. Each CR LF, lone CR and LF is written as one LF.
class oOFileStream : public oOStream {
public:
    // Prepares the temporary file beside `path` (beside the file a symbolic link leads to),
    // with the mode bits of the file it will replace; it cannot outlive a crash. A device or
    // pipe is written directly, and one that would block (a FIFO nobody reads) is refused
    // with oFileNotFoundError. A symbolic-link loop throws ELOOP.
    // `binary` selects the fopen mode, which makes no difference on this system. Throws
    // oFileNotFoundError with the path as error parameter when the path is longer than
    // MAX_PATH_LENGTH or nothing can be created in its folder.
    oOFileStream(const char* path, bool binary);
    // Without a successful close the temporary file is removed and the target kept.
    ~oOFileStream() override;
    oOFileStream(const oOFileStream&) = delete;
    oOFileStream& operator=(const oOFileStream&) = delete;
    oOFileStream(oOFileStream&&) = delete;
    oOFileStream& operator=(oOFileStream&&) = delete;

    // A failed write removes the temporary file and throws the system error (EIO when none
    // is given) with the path as error parameter; the target is untouched. Every later write
    // and close throws the same error again.
    void write(const void* data, size_t length) override;
    // Flushes and syncs the temporary file, renames it over the target and syncs the
    // folder. Failures are handled as for write.
    void close() override;
    // Makes close lock the new file (oFileLock) into `lock` before the file takes the
    // target's name; a file written in place is not locked.
    void lockWhenComplete(oFileLock& lock) { lockInto = &lock; }

private:
    // Creates the temporary file; `replaced` describes the file it will replace, if any.
    void openTemporary(const struct ::stat* replaced, const char* mode);
    void openInPlace(const char* mode);
    [[noreturn]] void fail(int error);
    void discard() noexcept;
    void writeChunk(const char* bytes, size_t length);

    FILE* file = nullptr;
    std::string path;
    std::string targetPath;
    std::string tempPath;
    // The data go to an unnamed file in the target's folder, named only at close.
    bool unnamed = false;
    // The system error of the write or close that failed; 0 while none has.
    int failure = 0;
    // The last byte written was a CR, already written as LF: an LF right after it is dropped.
    bool afterCR = false;
    oFileLock* lockInto = nullptr;
};

[[nodiscard]] std::unique_ptr<oIFileStream> oNewIFileStream(const char* path);
[[nodiscard]] std::unique_ptr<oOFileStream> oNewOFileStream(const char* path, bool binary);

} // namespace qv

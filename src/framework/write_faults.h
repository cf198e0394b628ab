#pragma once

// Where a test makes file writes fail as a full or failing disk would: the file output stream
// asks before each piece of data it hands to the system. The default never fails a write.

#include <cstddef>

#include "base/seam.h"

namespace qv {

class FileWriteFaults {
public:
    FileWriteFaults() = default;
    virtual ~FileWriteFaults() = default;
    FileWriteFaults(const FileWriteFaults&) = delete;
    FileWriteFaults& operator=(const FileWriteFaults&) = delete;
    FileWriteFaults(FileWriteFaults&&) = delete;
    FileWriteFaults& operator=(FileWriteFaults&&) = delete;

    // 0 to write the `length` bytes, or the system error the write fails with.
    virtual int nextWrite(size_t length) = 0;
};

template <>
struct SeamDefault<FileWriteFaults> {
    static FileWriteFaults& instance();
};

} // namespace qv
